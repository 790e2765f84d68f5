// Files: data paths, existence, whole-file reads and the text-file line reader.
//
// Data files are named as the story names them: CP932 strings such as "dat\" + name.
// NativePath turns such a name into the path to open here; every other function of this
// module takes a native path (UTF-8 or raw bytes, '/' separators), and names it in errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Maps a CP932 data path to the native path: every '\' that is a character of its own
// becomes '/' (never the second byte of a double-byte character such as "表"), and the name
// is converted to UTF-8. Where no file exists under the UTF-8 name but one exists under the
// raw bytes (or the name is not valid CP932), the raw bytes are used. Names are not fenced
// into any folder: opening what the story names is the point.
std::string NativePath(const std::string& sjisName);

// A data path as messages show it: "/" between folders, in UTF-8 ("dat\back.bmp" is shown as
// "dat/back.bmp").
std::string ShownName(const std::string& sjisName);

// True when path names an existing regular file. Only for messages and choices of name:
// what is read is checked again when it is opened (TInputFile).
bool FileExists(const std::string& path);

// A file open for reading, opened so that nothing a folder holds can make it wait: the open
// itself never blocks (a FIFO with no writer, a device), and only a regular file is kept
// open, as the open file itself says, not as its name said a moment before. Raises
// EFOpenError when there is no such file or it is not a regular file (callers go on as for
// a missing file), EInOutError when it exists but cannot be opened. Messages name the file.
class TInputFile {
public:
    explicit TInputFile(const std::string& path);
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    // The size when it was opened.
    uint64_t Size() const { return FSize; }
    // Reads up to count bytes; 0 at the end. Raises EInOutError naming the file.
    size_t Read(void* buffer, size_t count);

    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
    int FHandle = -1;
    uint64_t FSize = 0;
};

// "16 MiB (16777216 bytes)": a cap as messages name it.
std::string CapText(size_t bytes);

// The whole file as bytes, opened as TInputFile does. Raises EInOutError naming the file
// when it cannot be read or holds more than maxBytes bytes.
std::vector<uint8_t> ReadFileBytes(const std::string& path, size_t maxBytes);

// The bytes of a picture file the story names (a CP932 data path), read as ReadFileBytes
// does. Where it cannot be opened, EFOpenError says "Cannot open the picture file "name": "
// and why.
std::vector<uint8_t> ReadPictureFile(const std::string& sjisName, size_t maxBytes);

// Reads a text file line by line. LF, CR LF or a CR alone (the line end of old Mac editors)
// ends a line and is not part of it, also where a file mixes them; a line may be of any
// length; the last line needs no line end; a Ctrl-Z byte (0x1A) at the start of a line ends
// the file.
class TTextFileReader {
public:
    enum class TLineEnd : uint8_t { None, Lf, CrLf, Cr };

    // Opens the file as TInputFile does. A file of more than maxBytes bytes is an
    // EInOutError naming the file and the cap: at the open, or once the bytes read pass the
    // cap (a file that grows while it is read).
    TTextFileReader(const std::string& path, size_t maxBytes);
    TTextFileReader(const TTextFileReader&) = delete;
    TTextFileReader& operator=(const TTextFileReader&) = delete;

    // True at the end of the data or at a Ctrl-Z that starts a line. Raises EInOutError
    // naming the file when the file cannot be read.
    bool Eof();
    // Reads the next line into line (empty at the end). Raises EInOutError as Eof does.
    void ReadLine(std::string& line);
    // How the line just read ended: None at the end of the data.
    TLineEnd LineEnd() const { return FLineEnd; }
    bool LineEnded() const { return FLineEnd != TLineEnd::None; }

    const std::string& Path() const { return FFile.Path(); }

private:
    bool Fill();  // refills the buffer; false at the end of the data
    // The place in the buffer of the next byte c at or after FStart (FEnd when there is
    // none), kept in cached until it is passed: the search for either line end byte looks at
    // each byte once, however the two alternate.
    size_t Next(char c, size_t& cached) const;
    static constexpr size_t kUnknown = SIZE_MAX;

    TInputFile FFile;
    size_t FMaxBytes;
    size_t FTotal = 0;  // bytes read so far
    std::vector<char> FBuffer;
    size_t FStart = 0;  // the unread bytes are FBuffer[FStart, FEnd)
    size_t FEnd = 0;
    TLineEnd FLineEnd = TLineEnd::None;
    size_t FNextLf = kUnknown, FNextCr = kUnknown;
};
