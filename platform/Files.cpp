#include "Files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "Exceptions.h"
#include "ShiftJis.h"

namespace {

// A name with a NUL byte in it names no file: as a C string it would name another one.
bool Stat(const std::string& path, struct stat& info) {
    return path.find('\0') == std::string::npos && stat(path.c_str(), &info) == 0;
}

bool PathExists(const std::string& path) {
    struct stat info;
    return Stat(path, info);
}

std::string ErrorText(const std::string& path, const char* what, int error) {
    return path + ": " + what + ": " + std::strerror(error);
}

EInOutError TooLarge(const std::string& path, size_t maxBytes) {
    return EInOutError(path + ": larger than " + CapText(maxBytes));
}

}  // namespace

std::string NativePath(const std::string& sjisName) {
    const std::string slashed = SjisReplaceAll(sjisName, "\\", "/");
    std::string utf8;
    if (!Cp932ToUtf8Strict(slashed, utf8)) return slashed;
    if (utf8 != slashed && !PathExists(utf8) && PathExists(slashed)) return slashed;
    return utf8;
}

std::string ShownName(const std::string& sjisName) {
    return Cp932ToUtf8(SjisReplaceAll(sjisName, "\\", "/"));
}

bool FileExists(const std::string& path) {
    struct stat info;
    return Stat(path, info) && S_ISREG(info.st_mode);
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

std::string CapText(size_t bytes) {
    std::string text = std::to_string(bytes) + " bytes";
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        text = std::to_string(bytes >> 20) + " MiB (" + text + ")";
    return text;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path, size_t maxBytes) {
    TInputFile file(path);
    if (file.Size() > maxBytes) throw TooLarge(path, maxBytes);
    // Read to the end, not to the size it had: a file that grows meanwhile meets the cap.
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(file.Size()));
    uint8_t chunk[65536];
    while (const size_t got = file.Read(chunk, sizeof chunk)) {
        if (got > maxBytes - bytes.size()) throw TooLarge(path, maxBytes);
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

std::vector<uint8_t> ReadPictureFile(const std::string& sjisName, size_t maxBytes) {
    try {
        return ReadFileBytes(NativePath(sjisName), maxBytes);
    } catch (const EFOpenError& error) {
        throw EFOpenError("Cannot open the picture file \"" + ShownName(sjisName) +
                          "\": " + error.Reason());
    }
}

TTextFileReader::TTextFileReader(const std::string& path, size_t maxBytes)
    : FFile(path), FMaxBytes(maxBytes), FBuffer(65536) {
    if (FFile.Size() > maxBytes) throw TooLarge(path, maxBytes);
}

bool TTextFileReader::Fill() {
    FStart = 0;
    FNextLf = FNextCr = kUnknown;
    FEnd = FFile.Read(FBuffer.data(), FBuffer.size());
    FTotal += FEnd;
    if (FTotal > FMaxBytes) throw TooLarge(Path(), FMaxBytes);
    return FEnd > 0;
}

bool TTextFileReader::Eof() {
    if (FStart == FEnd && !Fill()) return true;
    return FBuffer[FStart] == '\x1A';
}

size_t TTextFileReader::Next(char c, size_t& cached) const {
    if (cached == kUnknown || cached < FStart) {
        const void* found = std::memchr(FBuffer.data() + FStart, c, FEnd - FStart);
        cached = found ? size_t(static_cast<const char*>(found) - FBuffer.data()) : FEnd;
    }
    return cached;
}

void TTextFileReader::ReadLine(std::string& line) {
    line.clear();
    FLineEnd = TLineEnd::None;
    for (;;) {
        if (FStart == FEnd && !Fill()) return;
        const size_t stop = std::min(Next('\n', FNextLf), Next('\r', FNextCr));
        line.append(FBuffer.data() + FStart, stop - FStart);
        FStart = stop;
        if (stop == FEnd) continue;
        ++FStart;
        if (FBuffer[stop] == '\n') {
            FLineEnd = TLineEnd::Lf;
            return;
        }
        // The LF of a CR LF may be the first byte of the next buffer.
        if (FStart == FEnd) Fill();
        if (FStart < FEnd && FBuffer[FStart] == '\n') {
            ++FStart;
            FLineEnd = TLineEnd::CrLf;
        } else {
            FLineEnd = TLineEnd::Cr;
        }
        return;
    }
}
