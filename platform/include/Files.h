// Files: data paths, existence, whole-file reads and the text-file line reader.
//
// Data files are named as the story names them: CP932 strings such as "dat\" + name.
// NativePath turns such a name into the path to open here; every other function of this
// module takes a native path (UTF-8 or raw bytes, '/' separators), and names it in errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Maps a CP932 data path to the native path: every '\' that is a character of its own
// becomes '/' (never the second byte of a double-byte character such as "表"), and the name
// is converted to UTF-8. Where no file exists under the UTF-8 name but one exists under the
// raw bytes (or the name is not valid CP932), the raw bytes are used. Names are not fenced
// into any folder: opening what the story names is the point.
std::string NativePath(const std::string& sjisName);

// True when path names an existing file that is not a directory.
bool FileExists(const std::string& path);

// The whole file as bytes. Raises EFOpenError when it cannot be opened, and EInOutError when
// it cannot be read or holds more than maxBytes bytes. Each message names the file.
std::vector<uint8_t> ReadFileBytes(const std::string& path, size_t maxBytes);

// Reads a text file line by line. LF or CR LF ends a line and is not part of it; a CR that
// is not followed by LF is dropped; a line may be of any length; the last line needs no
// line end; a Ctrl-Z byte (0x1A) at the start of a line ends the file.
class TTextFileReader {
public:
    // Opens the file; raises EInOutError naming it when it cannot be opened.
    explicit TTextFileReader(const std::string& path);
    ~TTextFileReader();
    TTextFileReader(const TTextFileReader&) = delete;
    TTextFileReader& operator=(const TTextFileReader&) = delete;

    // True at the end of the data or at a Ctrl-Z that starts a line. Raises EInOutError
    // naming the file when the file cannot be read.
    bool Eof();
    // Reads the next line into line (empty at the end). Raises EInOutError as Eof does.
    void ReadLine(std::string& line);
    // Whether the line just read ended at a line end (not at the end of the data).
    bool LineEnded() const { return FLineEnded; }

    const std::string& Path() const { return FPath; }

private:
    bool Fill();  // refills the buffer; false at the end of the data

    std::string FPath;
    std::FILE* FFile = nullptr;
    std::vector<char> FBuffer;
    size_t FStart = 0;  // the unread bytes are FBuffer[FStart, FEnd)
    size_t FEnd = 0;
    bool FLineEnded = false;
};
