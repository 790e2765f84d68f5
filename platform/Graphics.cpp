// The bitmap and its canvas: pictures held as 24-bit rows, solid rectangles, text drawn
// through the media library with a cache of rendered lines, and the transparency mask. The
// blits between canvases are in BitBlt.cpp.
#include "Graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "Exceptions.h"
#include "Files.h"
#include "MediaCodecs.h"
#include "ShiftJis.h"
#include "WideLoops.h"

namespace {

int StrideFor(int width) { return (width * 3 + 3) & ~3; }

void CheckSize(int width, int height) {
    if (width < 0 || height < 0 || width > TBitmap::MaxSide || height > TBitmap::MaxSide ||
        int64_t(width) * height > TBitmap::MaxPixels)
        throw EInvalidGraphic("A picture of " + std::to_string(width) + " x " +
                              std::to_string(height) + " pixels is too large");
}

// Canvas coordinates to target coordinates. Pictures are far smaller than 2^30 pixels, so
// saturating there keeps every later +1 or difference inside int.
int Shift(int value, int origin) {
    constexpr int64_t Far = int64_t(1) << 30;
    return int(std::clamp<int64_t>(int64_t(value) + origin, -Far, Far));
}

// Fills an area that lies inside the target.
void FillTarget(TBitmap& target, const TRect& area, TColor color) {
    if (area.IsEmpty()) return;
    const uint8_t b = GetBValue(color), g = GetGValue(color), r = GetRValue(color);
    const size_t bytes = size_t(area.Right - area.Left) * 3;
    const size_t stride = size_t(target.Stride());
    uint8_t* const first = target.ScanLine(area.Top) + area.Left * 3;
    uint8_t* const end = first + size_t(area.Bottom - area.Top) * stride;
    // Grey (black and white among them) is one byte repeated: no pattern row to read back.
    if (b == g && g == r) {
        for (uint8_t* row = first; row != end; row += stride) std::memset(row, b, bytes);
        return;
    }
    for (size_t i = 0; i < bytes; i += 3) {
        first[i] = b;
        first[i + 1] = g;
        first[i + 2] = r;
    }
    for (uint8_t* row = first + stride; row != end; row += stride) std::memcpy(row, first, bytes);
}

}  // namespace

TRect Intersect(const TRect& a, const TRect& b) {
    const TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                  std::min(a.Bottom, b.Bottom)};
    return r.IsEmpty() ? TRect{} : r;
}

void StartFontSearch() { media::StartFontSearch(); }

void FillRect(TBitmap& bitmap, const TRect& area, TColor color) {
    FillTarget(bitmap, Intersect(area, TRect{0, 0, bitmap.Width(), bitmap.Height()}), color);
}

namespace {

// The text cache: the game draws the same names and numbers every frame.
struct TTextKey {
    std::string Text;
    int Height;
    uint8_t Style;
    bool operator==(const TTextKey& o) const {
        return Height == o.Height && Style == o.Style && Text == o.Text;
    }
};
struct TTextKeyHash {
    size_t operator()(const TTextKey& k) const {
        return std::hash<std::string>()(k.Text) ^ (size_t(k.Height) << 8) ^ k.Style;
    }
};

constexpr size_t TextCacheLimit = 1024;

// A rendered text ready to draw: its measures, the coverage repeated for the three bytes of
// each pixel, so that blending runs over plain bytes, and for every row the pixels from its
// first to past its last covered one, so that empty rows and margins are skipped.
struct TCachedText {
    media::TTextImage Image;  // measures only; its own coverage is dropped once spread out
    std::vector<uint8_t> ByteCoverage;
    std::vector<std::pair<int, int>> Spans;
};

TCachedText Prepare(media::TTextImage&& image) {
    TCachedText text{std::move(image), {}, {}};
    const media::TTextImage& im = text.Image;
    text.ByteCoverage.resize(im.Coverage.size() * 3);
    for (size_t i = 0; i < im.Coverage.size(); ++i)
        std::memset(&text.ByteCoverage[i * 3], im.Coverage[i], 3);
    text.Spans.assign(size_t(im.Height), {0, 0});
    for (int y = 0; y < im.Height; ++y) {
        const uint8_t* row = im.Coverage.data() + size_t(y) * im.Width;
        int first = 0, last = im.Width;
        while (first < last && row[first] == 0) ++first;
        while (last > first && row[last - 1] == 0) --last;
        text.Spans[size_t(y)] = {first, last};
    }
    text.Image.Coverage = {};
    return text;
}

// Blends the font colour over a row of pixels by its coverage a, as (colour * a + pixel *
// (255 - a) + 127) / 255. That serves every coverage (it gives the pixel itself at 0 and the
// colour at 255), so the loop needs no branch. The sum fits 16 bits, and (v + 1 + (v >> 8)) >> 8
// is v / 255 exactly there, which keeps the loop in 16-bit lanes, many bytes at a time.
WIDE_LOOPS void BlendRow(uint8_t* __restrict pixels, const uint8_t* __restrict colour,
                         const uint8_t* __restrict coverage, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        const uint16_t a = coverage[i];
        const uint16_t v = uint16_t(colour[i] * a + pixels[i] * (255 - a) + 127);
        pixels[i] = uint8_t(uint16_t(v + 1 + (v >> 8)) >> 8);
    }
}

media::TTextStyle StyleOf(const TFont& font) {
    media::TTextStyle style;
    style.CellHeight = std::clamp(std::abs(font.Height), 1, 1024);
    style.Bold = font.Style.Contains(fsBold);
    style.Italic = font.Style.Contains(fsItalic);
    style.Underline = font.Style.Contains(fsUnderline);
    style.StrikeOut = font.Style.Contains(fsStrikeOut);
    return style;
}

const TCachedText& RenderCached(const std::string& text, const TFont& font) {
    static std::unordered_map<TTextKey, TCachedText, TTextKeyHash> cache;
    const media::TTextStyle style = StyleOf(font);
    TTextKey key{text, style.CellHeight, font.Style.Bits()};
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    media::TTextImage image;
    try {
        image = media::RenderText(Cp932ToUtf8(text), style);
    } catch (const std::runtime_error& error) {
        throw Exception(std::string("Cannot draw text: ") + error.what());
    }
    if (cache.size() >= TextCacheLimit) cache.clear();
    return cache.emplace(std::move(key), Prepare(std::move(image))).first->second;
}

int MeasureText(const std::string& text, const TFont& font) {
    try {
        return media::MeasureText(Cp932ToUtf8(text), StyleOf(font));
    } catch (const std::runtime_error& error) {
        throw Exception(std::string("Cannot draw text: ") + error.what());
    }
}

// A text this long or shorter is rendered and measured whole. A longer one (no story line
// that fits a window is) costs only what can show of it: it is drawn from a prefix that
// reaches a whole character cell past the clip's right edge, so that no glyph after the cut
// could reach back into view, and measured in pieces of this many bytes.
constexpr size_t kLongText = 4096;

// Where the whole characters of text from `from` (a character start) end within `bytes`.
size_t PieceEnd(const std::string& text, size_t from, size_t bytes) {
    size_t end = from;
    while (end < text.size() && end + SjisCharLength(text, end) <= from + bytes)
        end += SjisCharLength(text, end);
    return end;
}

// What TextOut renders of text when `room` pixels are left to the right edge.
std::string ShownPart(const std::string& text, int room, const TFont& font) {
    if (text.size() <= kLongText) return text;
    const int64_t reach = int64_t(room) + StyleOf(font).CellHeight;
    for (size_t bytes = 256; bytes < text.size(); bytes *= 2) {
        std::string prefix = text.substr(0, PieceEnd(text, 0, bytes));
        if (MeasureText(prefix, font) >= reach) return prefix;
    }
    return text;
}

}  // namespace

// ---- TCanvas

void TCanvas::SetTarget(TBitmap* target, int originX, int originY, TRect clip) {
    FTarget = target;
    FOriginX = originX;
    FOriginY = originY;
    FClip = clip;
}

TRect TCanvas::ClipRect() const {
    if (!FTarget) return TRect{};
    return Intersect(FClip, TRect{0, 0, FTarget->Width(), FTarget->Height()});
}

TColor TCanvas::Pixels(int x, int y) const {
    const TRect clip = ClipRect();
    const int tx = Shift(x, FOriginX), ty = Shift(y, FOriginY);
    if (tx < clip.Left || tx >= clip.Right || ty < clip.Top || ty >= clip.Bottom)
        return CLR_INVALID;
    const uint8_t* p = FTarget->ScanLine(ty) + tx * 3;
    return RGB(p[2], p[1], p[0]);
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    if (!FTarget) return;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    const TRect clip = ClipRect();
    // In target coordinates, saturated, so that the outline's +1 and -1 cannot overflow.
    const int l = Shift(left, FOriginX), t = Shift(top, FOriginY);
    const int r = Shift(right, FOriginX), b = Shift(bottom, FOriginY);
    auto fill = [&](int fl, int ft, int fr, int fb, TColor color) {
        FillTarget(*FTarget, Intersect(clip, TRect{fl, ft, fr, fb}), color);
    };
    if (Brush.Style() == bsSolid) fill(l, t, r, b, Brush.Color());
    if (r > l && b > t) {
        fill(l, t, r, t + 1, Pen.Color);
        fill(l, b - 1, r, b, Pen.Color);
        fill(l, t, l + 1, b, Pen.Color);
        fill(r - 1, t, r, b, Pen.Color);
    }
    Changed();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    if (!FTarget || text.empty()) return;
    const TRect clip = ClipRect();
    const int tx = Shift(x, FOriginX), ty = Shift(y, FOriginY);
    const TCachedText& cached = RenderCached(ShownPart(text, clip.Right - tx, Font), Font);
    const media::TTextImage& image = cached.Image;
    if (Brush.Style() == bsSolid)
        FillTarget(
            *FTarget,
            Intersect(clip, TRect{tx, ty, Shift(tx, image.Advance), Shift(ty, image.CellHeight)}),
            Brush.Color());
    const int top = Shift(ty, image.Top);
    const TRect area =
        Intersect(clip, TRect{tx, top, Shift(tx, image.Width), Shift(top, image.Height)});
    // The font colour as a row of blue, green, red bytes, to blend byte by byte.
    std::vector<uint8_t> colour(size_t(std::max(area.Right - area.Left, 0)) * 3);
    for (size_t i = 0; i < colour.size(); i += 3) {
        colour[i] = GetBValue(Font.Color);
        colour[i + 1] = GetGValue(Font.Color);
        colour[i + 2] = GetRValue(Font.Color);
    }
    for (int py = area.Top; py < area.Bottom; ++py) {
        const auto [first, last] = cached.Spans[size_t(py - top)];
        const int from = std::max(area.Left, tx + first), to = std::min(area.Right, tx + last);
        if (from >= to) continue;
        BlendRow(FTarget->ScanLine(py) + from * 3, colour.data(),
                 cached.ByteCoverage.data() + (size_t(py - top) * image.Width + (from - tx)) * 3,
                 size_t(to - from) * 3);
    }
    Changed();
}

int TCanvas::TextWidth(const std::string& text) {
    if (text.size() <= kLongText) return text.empty() ? 0 : RenderCached(text, Font).Image.Advance;
    int64_t width = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = PieceEnd(text, at, kLongText);
        width += MeasureText(text.substr(at, end - at), Font);
        at = end;
    }
    return int(std::min<int64_t>(width, INT32_MAX));
}

int TCanvas::TextHeight(const std::string& text) {
    return text.empty() ? 0 : RenderCached(text, Font).Image.CellHeight;
}

// ---- TBitmap

namespace {
int64_t gPicturesHeld = 0;  // the sum of every bitmap's FCounted
}  // namespace

TBitmap::TBitmap() { FCanvas.SetTarget(this, 0, 0, FCanvas.FClip); }

TBitmap::~TBitmap() { CountAsPicture(false); }

int64_t TBitmap::PicturesHeld() { return gPicturesHeld; }

void TBitmap::CountAsPicture(bool loaded) {
    const int64_t bytes = loaded ? int64_t(FData.size()) : 0;
    gPicturesHeld += bytes - FCounted;
    FCounted = bytes;
}

void TBitmap::CheckPictureRoom(int width, int height, const std::string& fileName) const {
    const int64_t bytes = int64_t(StrideFor(width)) * height;
    if (gPicturesHeld - FCounted + bytes <= PictureBudget) return;
    const auto mib = [](int64_t n) { return std::to_string((n + (1 << 20) - 1) >> 20) + " MiB"; };
    throw EInvalidGraphic("Cannot load the picture \"" + ShownName(fileName) + "\": its " +
                          std::to_string(width) + " x " + std::to_string(height) + " pixels (" +
                          mib(bytes) + ") and the " + mib(gPicturesHeld - FCounted) +
                          " of the other pictures held are more than the " +
                          mib(PictureBudget) + " all pictures may take at once");
}

void TBitmap::SetSize(int width, int height) {
    if (width == FWidth && height == FHeight) return;
    CheckSize(width, height);
    const int stride = StrideFor(width);
    std::vector<uint8_t> data(size_t(stride) * height, 0);
    const size_t keep = size_t(std::min(width, FWidth)) * 3;
    for (int y = 0; y < std::min(height, FHeight); ++y)
        std::memcpy(data.data() + size_t(y) * stride, ScanLine(y), keep);
    FWidth = width;
    FHeight = height;
    FStride = stride;
    FData = std::move(data);
    CountAsPicture(false);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format != pf24bit) throw EInvalidGraphic("Pictures are held at 24 bits per pixel only");
    FPixelFormat = pf24bit;
}

uint8_t* TBitmap::ScanLine(int y) {
    if (y < 0 || y >= FHeight)
        throw ERangeError("Scan line " + std::to_string(y) + " is outside a picture of " +
                          std::to_string(FHeight) + " rows");
    return FData.data() + size_t(y) * FStride;
}

const uint8_t* TBitmap::ScanLine(int y) const { return const_cast<TBitmap*>(this)->ScanLine(y); }

void TBitmap::Adopt(int width, int height, std::vector<uint8_t>&& data, TPixelFormat format,
                    bool loaded) {
    if (data.size() != size_t(StrideFor(width)) * height)
        throw EInvalidGraphic("Decoded picture data does not match its size");
    FWidth = width;
    FHeight = height;
    FStride = StrideFor(width);
    FData = std::move(data);
    FPixelFormat = format;
    CountAsPicture(loaded);
}

namespace {

std::vector<uint8_t> CopyRows(int width, int height, const uint8_t* bgr, int stride) {
    const int ownStride = StrideFor(width);
    std::vector<uint8_t> data(size_t(ownStride) * height, 0);
    for (int y = 0; y < height; ++y)
        std::memcpy(data.data() + size_t(y) * ownStride, bgr + size_t(y) * stride,
                    size_t(width) * 3);
    return data;
}

}  // namespace

void TBitmap::SetPixels(int width, int height, const uint8_t* bgr, int stride,
                        TPixelFormat format) {
    CheckSize(width, height);
    Adopt(width, height, CopyRows(width, height, bgr, stride), format, false);
}

void TBitmap::LoadPixels(int width, int height, const uint8_t* bgr, int stride,
                         const std::string& fileName) {
    CheckSize(width, height);
    CheckPictureRoom(width, height, fileName);
    Adopt(width, height, CopyRows(width, height, bgr, stride), pf24bit, true);
}

bool TBitmap::ExchangePixels(TBitmap& other) {
    if (&other == this || other.FWidth != FWidth || other.FHeight != FHeight) return false;
    FData.swap(other.FData);
    std::swap(FCounted, other.FCounted);
    return true;
}

void TBitmap::Assign(const TBitmap& source) {
    if (&source == this) return;
    std::vector<uint8_t> data = source.FData;
    Adopt(source.FWidth, source.FHeight, std::move(data), source.FPixelFormat, false);
}

void TBitmap::Mask(TColor transparentColor) {
    // A colour read from outside the picture matches no pixel.
    const bool none = transparentColor > 0xFFFFFF;
    const uint8_t kb = GetBValue(transparentColor), kg = GetGValue(transparentColor),
                  kr = GetRValue(transparentColor);
    for (int y = 0; y < FHeight; ++y) {
        uint8_t* p = ScanLine(y);
        for (int x = 0; x < FWidth; ++x, p += 3) {
            const uint8_t v = (!none && p[0] == kb && p[1] == kg && p[2] == kr) ? 255 : 0;
            p[0] = p[1] = p[2] = v;
        }
    }
    FPixelFormat = pf1bit;
}
