// The exceptions the platform raises. Each carries a message a player or a story author can
// act on: what failed, and in which file (and line, where there is one).
#pragma once

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// An index or count outside its range (a missing word, a full script unit, a bad row).
class ERangeError : public Exception {
public:
    using Exception::Exception;
};

// Arithmetic that does not fit its integer type.
class EIntOverflow : public Exception {
public:
    using Exception::Exception;
};

// A file that exists but cannot be opened or read.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be opened at all (missing picture, unreadable game-over picture).
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// A picture file the loaders reject (bad header, over the size caps, truncated data).
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};
