// The platform's storage (Storage.h) on a POSIX system: the home folder, and a file replaced
// at once.
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "Exceptions.h"
#include "Host.h"
#include "Storage.h"

namespace {

std::string Failure(const std::string& path, const char* what, int error) {
    return path + ": " + what + ": " + std::strerror(error);
}

// Makes every missing folder of the path (not its last part) with mode 0700.
void MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            throw EInOutError(Failure(folder, "cannot make the folder", errno));
    }
}

// Writes all of content; false with errno set when it cannot.
bool WriteAll(int handle, const std::string& content) {
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = write(handle, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// The new copies of the file at path that writers which were killed mid-write left beside it
// (path.XXXXXX) are removed: each one no writer holds locked and older than a second, so
// that neither a copy another game is writing nor one it has just made is taken away.
void RemoveLeftoverCopies(const std::string& path, const std::string& folder) {
    const std::string prefix = std::filesystem::path(path).filename().string() + ".";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                                   prefix.size()) != std::string::npos)
            continue;
        const std::string copy = entry.path().string();
        const int handle = open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (handle < 0) continue;
        struct stat info;
        if (fstat(handle, &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_mtime + 1 < std::time(nullptr) && flock(handle, LOCK_EX | LOCK_NB) == 0)
            unlink(copy.c_str());
        close(handle);
    }
}

}  // namespace

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        return entry->pw_dir;
    return {};
}

void WriteFileAtomically(const std::string& path, const std::string& content) {
    if (path.find('\0') != std::string::npos)
        throw EInOutError(path + ": a file name cannot hold a NUL byte");
    MakeFolders(path);
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    RemoveLeftoverCopies(path, folder);
    std::string temporary = path + ".XXXXXX";
    const int handle = mkostemp(&temporary[0], O_CLOEXEC);
    if (handle < 0) throw EInOutError(Failure(path, "cannot write a new copy", errno));
    // Locked while it is written, so that another game's clean-up leaves it alone.
    flock(handle, LOCK_EX);
    const bool written = WriteAll(handle, content) && fsync(handle) == 0;
    const int error = errno;
    if (close(handle) != 0 || !written) {
        unlink(temporary.c_str());
        throw EInOutError(Failure(path, "cannot write a new copy", written ? errno : error));
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        unlink(temporary.c_str());
        throw EInOutError(Failure(path, "cannot replace the file", renameError));
    }
    // The rename itself is on the disk only once the folder is.
    const int folderHandle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderHandle >= 0) {
        fsync(folderHandle);
        close(folderHandle);
    }
}
