#include <gtest/gtest.h>

#include <filesystem>

#include "Graphics.h"
#include "MediaCodecs.h"
#include "ShiftJis.h"

namespace {

struct TInk {
    int Top = -1, Bottom = -1, Left = -1, Right = -1;  // bounds of dark pixels, inclusive
    int Count = 0;
};

// The bounds of the pixels that differ from the background within the area.
TInk InkOf(TBitmap& bitmap, TColor background, TRect area) {
    TInk ink;
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x) {
            if (bitmap.Canvas().Pixels(x, y) == background) continue;
            if (ink.Count++ == 0) ink.Top = y, ink.Left = x, ink.Right = x;
            ink.Bottom = y;
            ink.Left = std::min(ink.Left, x);
            ink.Right = std::max(ink.Right, x);
        }
    return ink;
}

class GraphicsText : public ::testing::Test {
protected:
    void SetUp() override {
        Page.SetSize(400, 200);
        Clear(clWhite);
        Page.Canvas().Brush.SetStyle(bsClear);
        Page.Canvas().Font.Color = clBlack;
    }
    void Clear(TColor color) {
        TCanvas& canvas = Page.Canvas();
        canvas.Brush.SetColor(color);
        canvas.Pen.Color = color;
        canvas.Rectangle(0, 0, Page.Width(), Page.Height());
    }
    void Font(int height, TFontStyles style) {
        Page.Canvas().Font.Height = height;
        Page.Canvas().Font.Style = style;
    }
    TInk Ink() { return InkOf(Page, clWhite, TRect{0, 0, Page.Width(), Page.Height()}); }

    TBitmap Page;
};

TEST_F(GraphicsText, ProportionalIpaGothicIsPreferred) {
    if (!std::filesystem::exists("/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"))
        GTEST_SKIP() << "fonts-ipafont-gothic is not installed";
    // The proportional face gives a narrow letter less room; the fixed-pitch IPAGothic, or a
    // fallback of fixed pitch, gives every ASCII letter the same.
    Font(20, {});
    EXPECT_LT(Page.Canvas().TextWidth("iiii") * 2, Page.Canvas().TextWidth("WWWW"));
}

// Mixed Japanese and ASCII in each style: the character cell is the font height, its top at
// the y given, and the glyphs fill most of it.
TEST_F(GraphicsText, CellTopIsAtYForMixedTextInEveryStyle) {
    const std::string text = Utf8ToCp932("日本語とABC");
    const TFontStyles styles[] = {{}, {fsBold}, {fsItalic}, {fsBold, fsItalic}};
    for (int height : {20, 30, 50})
        for (const TFontStyles& style : styles) {
            Clear(clWhite);
            Page.Canvas().Brush.SetStyle(bsClear);
            Font(height, style);
            Page.Canvas().TextOut(10, 40, text);
            const TInk ink = Ink();
            ASSERT_GT(ink.Count, 0);
            EXPECT_EQ(Page.Canvas().TextHeight(text), height);
            EXPECT_GE(ink.Top, 40) << height;
            EXPECT_LE(ink.Top, 40 + height / 5) << height;
            EXPECT_LT(ink.Bottom, 40 + height) << height;
            EXPECT_GE(ink.Bottom - ink.Top + 1, height * 7 / 10) << height;
            EXPECT_GE(ink.Left, 10);
            // Six characters, four of them full-width: wider than four cells.
            EXPECT_GT(Page.Canvas().TextWidth(text), 4 * height * 8 / 10);
        }
}

TEST_F(GraphicsText, BoldIsHeavierAndItalicLeansRight) {
    const std::string text = "lll";
    Font(40, {});
    Page.Canvas().TextOut(10, 10, text);
    const TInk regular = Ink();
    Clear(clWhite);
    Page.Canvas().Brush.SetStyle(bsClear);
    Font(40, {fsBold});
    Page.Canvas().TextOut(10, 10, text);
    EXPECT_GT(Ink().Count, regular.Count * 5 / 4);

    // The first 'l' of italic text: its ink at the top lies right of its ink at the bottom.
    Clear(clWhite);
    Page.Canvas().Brush.SetStyle(bsClear);
    Font(40, {fsItalic});
    Page.Canvas().TextOut(10, 10, "l");
    const TInk italic = Ink();
    const TInk top = InkOf(Page, clWhite, TRect{0, italic.Top, 400, italic.Top + 3});
    const TInk bottom = InkOf(Page, clWhite, TRect{0, italic.Bottom - 2, 400, italic.Bottom + 1});
    EXPECT_GT(top.Left, bottom.Left + 2);
}

TEST_F(GraphicsText, SolidBrushFillsTheCellAndTextIsClipped) {
    Font(20, {});
    Page.Canvas().Brush.SetColor(RGB(255, 255, 0));
    Page.Canvas().TextOut(10, 10, "TA");
    const int width = Page.Canvas().TextWidth("TA");
    EXPECT_EQ(Page.Canvas().Pixels(10, 10), RGB(255, 255, 0));
    EXPECT_EQ(Page.Canvas().Pixels(10 + width - 1, 10), RGB(255, 255, 0));
    EXPECT_EQ(Page.Canvas().Pixels(10, 29), RGB(255, 255, 0));
    EXPECT_EQ(Page.Canvas().Pixels(10 + width, 10), clWhite);
    EXPECT_EQ(Page.Canvas().Pixels(10, 30), clWhite);

    // Past every edge: only the part inside is drawn, nothing fails.
    Clear(clWhite);
    Page.Canvas().Brush.SetStyle(bsClear);
    Font(50, {fsBold});
    const std::string text = Utf8ToCp932("はみ出す文字");
    for (TRect at : {TRect{380, 10}, TRect{-30, -20}, TRect{10, 180}, TRect{-100000, 100000}})
        Page.Canvas().TextOut(at.Left, at.Top, text);
    const TInk ink = Ink();
    EXPECT_EQ(ink.Right, 399);
    EXPECT_EQ(ink.Left, 0);
    EXPECT_EQ(ink.Top, 0);
    EXPECT_EQ(ink.Bottom, 199);

    // Invalid Shift-JIS is drawn as replacement marks, not refused.
    Page.Canvas().TextOut(10, 100, std::string("\x81\x20\xFF", 3));
}

// Text is blended over what lies beneath by its coverage, (colour * a + pixel * (255 - a) +
// 127) / 255 for every byte, also where it is cut at the canvas edge.
TEST_F(GraphicsText, BlendingFollowsTheCoverageExactly) {
    auto background = [](int x, int y, int channel) {
        return uint8_t(x * 7 + y * 13 + channel * 50);
    };
    const std::string utf8 = "Ag\xE6\xBC\xA2\xE5\xAD\x97";  // "Ag漢字"
    const TColor colour = RGB(200, 30, 90);
    const uint8_t colourBytes[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
    for (const TFontStyles& styles : {TFontStyles{}, TFontStyles{fsBold, fsItalic}})
        for (const int x : {20, -9}) {
            for (int y = 0; y < Page.Height(); ++y)
                for (int i = 0; i < Page.Width() * 3; ++i)
                    Page.ScanLine(y)[i] = background(i / 3, y, i % 3);
            Font(37, styles);
            Page.Canvas().Font.Color = colour;
            Page.Canvas().TextOut(x, 30, Utf8ToCp932(utf8));
            const media::TTextImage image = media::RenderText(
                utf8, media::TTextStyle{37, styles.Contains(fsBold), styles.Contains(fsItalic)});
            for (int y = 0; y < Page.Height(); ++y)
                for (int i = 0; i < Page.Width() * 3; ++i) {
                    const int gx = i / 3 - x, gy = y - 30 - image.Top;
                    const bool inside = gx >= 0 && gx < image.Width && gy >= 0 && gy < image.Height;
                    const unsigned a = inside ? image.Coverage[size_t(gy) * image.Width + gx] : 0;
                    const unsigned p = background(i / 3, y, i % 3);
                    const uint8_t want =
                        uint8_t((colourBytes[i % 3] * a + p * (255 - a) + 127) / 255);
                    ASSERT_EQ(Page.ScanLine(y)[i], want)
                        << "at " << x << ", row " << y << " byte " << i;
                }
        }
}

// A glyph that rises above the ascent makes the rendered text taller at the top; the cell
// stays where it was, so the other letters do not move down.
TEST_F(GraphicsText, GlyphsAboveTheAscentDoNotMoveTheCell) {
    for (int height : {20, 50, 96}) {
        const media::TTextStyle style{height, true, true};
        const media::TTextImage plain = media::RenderText("HH", style);
        const media::TTextImage raised = media::RenderText("\xC3\x85HH", style);  // "ÅHH"
        const int shift = media::RenderText("\xC3\x85", style).Advance;
        auto inkTop = [](const media::TTextImage& image, int from) {
            for (int y = 0; y < image.Height; ++y)
                for (int x = from; x < image.Width; ++x)
                    if (image.Coverage[size_t(y) * image.Width + x] > 128) return y + image.Top;
            return -1;
        };
        EXPECT_EQ(inkTop(raised, shift + plain.Advance / 2), inkTop(plain, plain.Advance / 2))
            << height;
        EXPECT_LE(raised.Top, 0);
    }
}

}  // namespace

namespace {

// The page's pixels, to compare two drawings.
std::vector<TColor> PixelsOf(TBitmap& page) {
    std::vector<TColor> pixels;
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x) pixels.push_back(page.Canvas().Pixels(x, y));
    return pixels;
}

}  // namespace

// A line of any length costs what can show of it, and shows exactly what the whole line
// would: the pixels equal those of a line that only just runs past the edge.
TEST_F(GraphicsText, ALongLineShowsWhatTheWindowCanShowOfIt) {
    Font(20, {fsBold});
    const std::string wide = Utf8ToCp932("あいうえおかきくけこ");  // 200 pixels
    std::string line;
    while (line.size() < (10u << 20)) line += wide + "a b ";
    for (const int x : {0, 250, -30}) {
        Clear(clWhite);
        Page.Canvas().TextOut(x, 10, line.substr(0, 3 * (wide.size() + 4)));
        const std::vector<TColor> shortLine = PixelsOf(Page);
        Clear(clWhite);
        Page.Canvas().TextOut(x, 10, line);
        EXPECT_EQ(PixelsOf(Page), shortLine) << "at " << x;
    }
    // Measured in pieces of about 4 KB, each rounded to whole pixels, and with no character
    // split at a piece's edge (a split one would show as two U+FFFD).
    const std::string odd = "a" + line.substr(0, 100000);
    media::TTextStyle style;
    style.Bold = true;
    EXPECT_NEAR(Page.Canvas().TextWidth(odd), media::MeasureText(Cp932ToUtf8(odd), style),
                odd.size() / 4096 + 1);
}

// A NUL shows as U+FFFD, as a byte that is not text does, and the rest of the line shows
// too.
TEST_F(GraphicsText, NulsAndControlCharactersNeverLoseTheLine) {
    Font(20, {});
    Page.Canvas().TextOut(0, 10, std::string("\0abc", 4));
    const std::vector<TColor> nul = PixelsOf(Page);
    Clear(clWhite);
    Page.Canvas().TextOut(0, 10,
                          "\xFF"
                          "abc");
    EXPECT_EQ(nul, PixelsOf(Page));
    Clear(clWhite);
    Page.Canvas().TextOut(0, 10, "abc");
    EXPECT_NE(nul, PixelsOf(Page));
}
