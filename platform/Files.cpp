/*
 * Turns Shift-JIS file names into native paths and reads files under a byte cap, either whole or
 * line by line. Both ways of reading test the cap against the file's size at the start and again
 * against the bytes that really arrive. The line reader works on one buffer, which Fill replaces
 * once FStart has reached FEnd; ReadLine appends pieces to the line until it meets an LF or a CR,
 * so a line may span buffers.
 */
#include "Files.h"

#include <algorithm>
#include <cstring>

#include "Exceptions.h"
#include "Host.h"
#include "ShiftJis.h"

namespace {

EInOutError TooLarge(const std::string& path, size_t maxBytes) {
    return EInOutError(path + ": larger than " + CapText(maxBytes));
}

}  // namespace

std::string NativePath(const std::string& sjisName) {
    const std::string slashed = SjisReplaceAll(sjisName, "\\", "/");
    std::string utf8;
    // A name that does not convert strictly is used with its own bytes, only the slashes changed.
    if (!Cp932ToUtf8Strict(slashed, utf8)) return slashed;
    // The UTF-8 spelling wins unless the unconverted bytes alone name an existing path; a file yet
    // to be created therefore gets the UTF-8 name.
    if (utf8 != slashed && !PathExists(utf8) && PathExists(slashed)) return slashed;
    return utf8;
}

std::string ShownName(const std::string& sjisName) {
    return Cp932ToUtf8(SjisReplaceAll(sjisName, "\\", "/"));
}

std::string CapText(size_t bytes) {
    std::string text = std::to_string(bytes) + " bytes";
    // Only whole multiples are shown in MiB: 2097152 gives "2 MiB (2097152 bytes)", while 1500000
    // stays "1500000 bytes".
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
        // bytes never holds more than maxBytes, so the subtraction cannot wrap round.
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
    // The cached positions are indexes into the old buffer contents and must be forgotten with
    // them.
    FNextLf = FNextCr = kUnknown;
    FEnd = FFile.Read(FBuffer.data(), FBuffer.size());
    FTotal += FEnd;
    if (FTotal > FMaxBytes) throw TooLarge(Path(), FMaxBytes);
    return FEnd > 0;
}

bool TTextFileReader::Eof() {
    if (FStart == FEnd && !Fill()) return true;
    // A 0x1A byte at the start of a line counts as the end of the text. It is not consumed, and
    // ReadLine does not test for it.
    return FBuffer[FStart] == '\x1A';
}

size_t TTextFileReader::Next(char c, size_t& cached) const {
    // A cached position stays good until FStart passes it, so a buffer full of LF lines is not
    // searched for a CR again at each line. FEnd stands for "not in this buffer".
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
        // The line goes on in the next buffer; if there is none, the loop returns what it has with
        // TLineEnd::None.
        if (stop == FEnd) continue;
        ++FStart;
        if (FBuffer[stop] == '\n') {
            FLineEnd = TLineEnd::Lf;
            return;
        }
        // The LF of a CR LF may be the first byte of the next buffer.
        if (FStart == FEnd) Fill();
        // At the end of the file Fill leaves FStart equal to FEnd, so a final CR is reported as a
        // lone one.
        if (FStart < FEnd && FBuffer[FStart] == '\n') {
            ++FStart;
            FLineEnd = TLineEnd::CrLf;
        } else {
            FLineEnd = TLineEnd::Cr;
        }
        return;
    }
}
