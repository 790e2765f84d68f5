// media: what the media libraries do for the platform, with no display.
//
//   DecodeBmp                 a Windows bitmap file in memory -> rows of BGR bytes
//   RenderText, MeasureText   UTF-8 text -> glyph coverage, or only its advance
//   StartFontSearch           the font looked for ahead of the first text
//
//   Depends on: SDL2 (the BMP loader and surfaces), SDL_ttf (glyphs), fontconfig (finding
//   the Japanese font). This library is the only code beside platform/sdl/ that sees them.
//   Used by: the platform (Graphics.cpp, BmpFile.cpp) whichever backend runs, so the
//   headless backend needs SDL too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace media {

// A decoded picture: rows of blue, green, red bytes, top row first, each row padded to a
// multiple of four bytes (the bitmap's own layout, so it can be taken over without a copy).
struct TDecodedImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Bgr;
};

// Decodes a Windows bitmap file held in memory. The caller has checked the header and the
// size caps. Throws std::runtime_error with the decoder's reason.
TDecodedImage DecodeBmp(const uint8_t* data, size_t size);

// Text as glyph coverage, 0 (none) to 255 (full), Width bytes a row.
struct TTextImage {
    int Width = 0;
    int Height = 0;
    int Top = 0;      // where row 0 lies relative to the top of the character cell
    int Advance = 0;  // the width of the text's cells
    int CellHeight = 0;
    std::vector<uint8_t> Coverage;
};

struct TTextStyle {
    int CellHeight = 20;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

// Renders UTF-8 text in the platform's Japanese font; a NUL shows as U+FFFD, and text that
// takes no room gives an empty image. Throws std::runtime_error when no usable font is
// installed (naming the package to install) or the text cannot be rendered.
TTextImage RenderText(const std::string& utf8, const TTextStyle& style);

// The advance RenderText would give, without rendering.
int MeasureText(const std::string& utf8, const TTextStyle& style);

// Looks for the Japanese font on a thread of its own from now on (fontconfig reads its
// configuration and caches for some milliseconds), so that the first text need not wait for
// it; the first text takes what was found, and says as always when nothing was. Nothing
// where the font is built in (the browser's).
void StartFontSearch();

}  // namespace media
