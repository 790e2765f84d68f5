// The program's own file on a POSIX system with /proc (Linux); elsewhere the system does not
// say.
#include <limits.h>
#include <unistd.h>

#include "Host.h"

std::string ProgramFile() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, size_t(length)) : std::string();
}
