// The JPEG loader: decodes a whole file at full size into 24-bit blue, green, red rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TJPEGImage {
public:
    // Reads and decodes a JPEG file (the name is Shift-JIS, relative to the current folder).
    // Raises EFOpenError when it cannot be opened and EInvalidGraphic when it is not a JPEG
    // picture we can show: truncated or corrupt data, CMYK colour, over the size caps. On
    // failure the previous picture is kept.
    void LoadFromFile(const std::string& fileName);
    // The same for a file already in memory; the name is only for messages.
    void LoadFromMemory(const uint8_t* data, size_t size, const std::string& nameForErrors);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Rows of Width * 3 bytes, top row first.
    const std::vector<uint8_t>& Bgr() const { return FBgr; }
    // The name of the file the picture was read from, for messages.
    const std::string& FileName() const { return FFileName; }

    // A progressive file with more scans than this is refused: each scan costs a pass over
    // the whole picture, and a few hundred bytes can ask for thousands.
    static constexpr int MaxScans = 256;
    // The decoder's own working memory (a progressive picture keeps all its coefficients).
    static constexpr long MaxDecoderMemory = 256L << 20;

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<uint8_t> FBgr;
    std::string FFileName;
};
