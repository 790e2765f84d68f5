#include "Files.h"

#include <errno.h>
#include <sys/stat.h>

#include <cstring>

#include "Exceptions.h"
#include "ShiftJis.h"

namespace {

bool PathExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string ErrorText(const std::string& path, const char* what, int error) {
    return path + ": " + what + ": " + std::strerror(error);
}

}  // namespace

std::string NativePath(const std::string& sjisName) {
    const std::string slashed = SjisReplaceAll(sjisName, "\\", "/");
    std::string utf8;
    if (!Cp932ToUtf8Strict(slashed, utf8)) return slashed;
    if (utf8 != slashed && !PathExists(utf8) && PathExists(slashed)) return slashed;
    return utf8;
}

bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path, size_t maxBytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw EFOpenError(ErrorText(path, "cannot open", errno));
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got == 0) break;
        if (got > maxBytes - bytes.size()) {
            std::fclose(file);
            throw EInOutError(path + ": larger than " + std::to_string(maxBytes) + " bytes");
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    const int error = errno;
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) throw EInOutError(ErrorText(path, "cannot read", error));
    return bytes;
}

TTextFileReader::TTextFileReader(const std::string& path)
    : FPath(path), FFile(std::fopen(path.c_str(), "rb")), FBuffer(65536) {
    if (!FFile) throw EInOutError(ErrorText(path, "cannot open", errno));
}

TTextFileReader::~TTextFileReader() { std::fclose(FFile); }

bool TTextFileReader::Fill() {
    FStart = 0;
    FEnd = std::fread(FBuffer.data(), 1, FBuffer.size(), FFile);
    if (FEnd == 0 && std::ferror(FFile)) throw EInOutError(ErrorText(FPath, "cannot read", errno));
    return FEnd > 0;
}

bool TTextFileReader::Eof() {
    if (FStart == FEnd && !Fill()) return true;
    return FBuffer[FStart] == '\x1A';
}

void TTextFileReader::ReadLine(std::string& line) {
    line.clear();
    FLineEnded = false;
    for (;;) {
        if (FStart == FEnd && !Fill()) return;
        const char* begin = FBuffer.data() + FStart;
        const size_t available = FEnd - FStart;
        const char* newline = static_cast<const char*>(std::memchr(begin, '\n', available));
        const size_t length = newline ? static_cast<size_t>(newline - begin) : available;
        // The CR of a CR LF and every lone CR are dropped alike.
        const size_t kept = length > 0 && begin[length - 1] == '\r' ? length - 1 : length;
        if (!std::memchr(begin, '\r', kept)) {
            line.append(begin, kept);
        } else {
            for (size_t i = 0; i < kept; ++i) {
                if (begin[i] != '\r') line += begin[i];
            }
        }
        FStart += length;
        if (newline) {
            ++FStart;
            FLineEnded = true;
            return;
        }
    }
}
