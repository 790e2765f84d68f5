// The exceptions the platform raises. Each carries a message a player or a story author can
// act on: what failed, and in which file (and line, where there is one).
#pragma once

#include <stdexcept>
#include <string>

// The text with every NUL byte shown as the two characters "\0". A NUL can come from a story
// (in a line or a file name); shown this way it neither cuts a message short where it is
// printed as a C string nor hides in it.
inline std::string VisibleNuls(std::string text) {
    for (size_t pos = text.find('\0'); pos != std::string::npos; pos = text.find('\0', pos + 2))
        text.replace(pos, 1, "\\0");
    return text;
}

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(VisibleNuls(message)) {}

    // Where the failure was asked for, such as the story line "dat/story.txt:12: " that
    // named a missing picture. The report on standard error starts with it; the message box
    // shows the message alone, which already says what failed.
    const std::string& Where() const { return FWhere; }
    void SetWhere(const std::string& where) { FWhere = VisibleNuls(where); }

private:
    std::string FWhere;
};

// An index or count outside its range (a missing word, a full script unit, a bad row).
class ERangeError : public Exception {
public:
    using Exception::Exception;
};

// A file that exists but cannot be opened or read.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be opened at all (missing picture, unreadable game-over picture). Made
// from a path and a reason, the message is "path: reason" and Reason() gives the reason alone.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
    EFOpenError(const std::string& path, const std::string& reason)
        : Exception(path + ": " + reason), FReason(reason) {}
    const std::string& Reason() const { return FReason; }

private:
    std::string FReason;
};

// A picture file the loaders reject (bad header, over the size caps, truncated data).
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// Work stopped because the player asked the game to quit (a quit signal while a picture was
// read): nothing failed, so the default report says nothing.
class EAbort : public Exception {
public:
    using Exception::Exception;
};
