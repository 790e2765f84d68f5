// The files of the platform (Files.h) on a POSIX system: the opening, reading and closing of
// a file to read, and whether a path names one.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "Exceptions.h"
#include "Files.h"
#include "Host.h"

namespace {

// A name with a NUL byte in it names no file: as a C string it would name another one.
bool Stat(const std::string& path, struct stat& info) {
    return path.find('\0') == std::string::npos && stat(path.c_str(), &info) == 0;
}

std::string ErrorText(const std::string& path, const char* what, int error) {
    return path + ": " + what + ": " + std::strerror(error);
}

}  // namespace

bool PathExists(const std::string& path) {
    struct stat info;
    return Stat(path, info);
}

bool FileExists(const std::string& path) {
    struct stat info;
    return Stat(path, info) && S_ISREG(info.st_mode);
}

bool FolderExists(const std::string& path) {
    struct stat info;
    return Stat(path, info) && S_ISDIR(info.st_mode);
}

TInputFile::TInputFile(const std::string& path) : FPath(path) {
    if (path.find('\0') != std::string::npos)
        throw EFOpenError(path, "file not found (a file name cannot hold a NUL byte)");
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting for one; a regular
    // file reads the same with or without it.
    FHandle = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (FHandle < 0) {
        if (errno == ENOENT || errno == ENOTDIR) throw EFOpenError(path, "file not found");
        throw EInOutError(ErrorText(path, "cannot open", errno));
    }
    struct stat info;
    if (fstat(FHandle, &info) != 0) {
        const int error = errno;
        close(FHandle);
        throw EInOutError(ErrorText(path, "cannot open", error));
    }
    if (!S_ISREG(info.st_mode)) {
        close(FHandle);
        throw EFOpenError(path, "not a regular file");
    }
    FSize = static_cast<uint64_t>(info.st_size);
}

TInputFile::~TInputFile() { close(FHandle); }

size_t TInputFile::Read(void* buffer, size_t count) {
    for (;;) {
        const ssize_t got = read(FHandle, buffer, count);
        if (got >= 0) return static_cast<size_t>(got);
        if (errno != EINTR) throw EInOutError(ErrorText(FPath, "cannot read", errno));
    }
}
