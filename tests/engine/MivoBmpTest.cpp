/*
 * Checks a bitmap that carries its own mask, by painting small pictures, drawing them and reading
 * pixels back. The central path is MakeMask, which takes the colour of one pixel as transparent
 * and turns it black in the picture and white in the mask, and then DrawTo, which leaves the
 * target alone at those pixels. Other tests cover the row table, blanking, loading and presenting.
 * Expected colours are written out, computed, or made by doing the two mask blits separately.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "BmpTestFiles.h"
#include "MivoBmp.h"

namespace {

constexpr TColor Red = RGB(255, 0, 0);
constexpr TColor Blue = RGB(0, 0, 255);

TColor At(TMivoBitmap& bitmap, int x, int y) { return bitmap.Canvas().Pixels(x, y); }

// The right and bottom edges are exclusive, so 1, 1, 3, 3 covers 2 x 2 pixels. Rectangle outlines
// with the pen and fills with the brush, so both need the colour.
void Paint(TMivoBitmap& bitmap, TColor color, int left, int top, int right, int bottom) {
    bitmap.Canvas().Brush.SetColor(color);
    bitmap.Canvas().Pen.Color = color;
    bitmap.Canvas().Rectangle(left, top, right, bottom);
}

// A 4 x 4 picture on a blue ground, with a red 2 x 2 figure at (1, 1), a blue pixel inside the
// figure at (2, 2) and a black, not keyed, pixel at (3, 0).
void Figure(TMivoBitmap& picture) {
    picture.MakeBlank(4, 4);
    Paint(picture, Blue, 0, 0, 4, 4);
    Paint(picture, Red, 1, 1, 3, 3);
    // TPixel lists blue, green, red, the reverse of RGB's arguments, so this is Blue.
    picture.Pixels[2][2] = TPixel{255, 0, 0};
    picture.Pixels[0][3] = TPixel{0, 0, 0};
}

class MivoBmp : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory and its files outlive a test, so each test writes the files it means to
        // read, and no test may write the names that stand for missing files.
        Dir = std::filesystem::path(ZANBOLO_BINARY_DIR) / "mivobmp-test";
        std::filesystem::create_directories(Dir);
    }
    std::string PathOf(const std::string& name) { return (Dir / name).string(); }
    std::filesystem::path Dir;
};

TEST_F(MivoBmp, NewBitmapIsEmptyWithBoldBlackTextOverAClearBrush) {
    TMivoBitmap bitmap;
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Pixels.Length(), 0);
    EXPECT_EQ(bitmap.MaskBitmap(), nullptr);
    EXPECT_EQ(bitmap.Canvas().Font.Height, 20);
    EXPECT_EQ(bitmap.Canvas().Font.Style, TFontStyles{fsBold});
    EXPECT_EQ(bitmap.Canvas().Font.Color, clBlack);
    EXPECT_EQ(bitmap.Canvas().Brush.Style(), bsClear);
    EXPECT_THROW(bitmap.Pixels[0], ERangeError);

    // An empty picture draws and presents nothing.
    TMivoBitmap frame;
    frame.MakeBlank(3, 3);
    bitmap.DrawTo(frame, 0, 0);
    bitmap.Present(frame.Canvas());
    // The key position 0, 0 lies outside a picture without pixels; MakeMask must accept that, and
    // the draw after it must still leave the frame white.
    bitmap.MakeMask(0, 0);
    bitmap.DrawTo(frame, 0, 0);
    EXPECT_EQ(At(frame, 1, 1), clWhite);
}

TEST_F(MivoBmp, MakeBlankRepaintsWhiteAndTheTableAddressesTheRows) {
    TMivoBitmap bitmap;
    bitmap.MakeBlank(3, 2);
    Paint(bitmap, Red, 0, 0, 3, 2);
    bitmap.MakeMask(0, 0);
    const TMivoBitmap* mask = bitmap.MaskBitmap();
    bitmap.MakeBlank(3, 2);  // same size: still repainted
    EXPECT_EQ(bitmap.MaskBitmap(), mask);
    ASSERT_EQ(bitmap.Pixels.Length(), 2);
    for (int y = 0; y < 2; ++y) {
        // The table must point into the bitmap's own storage, not at a copy, or writes through it
        // would never reach the canvas.
        EXPECT_EQ(&bitmap.Pixels[y][0], reinterpret_cast<TPixel*>(bitmap.ScanLine(y)));
        for (int x = 0; x < 3; ++x) EXPECT_EQ(At(bitmap, x, y), clWhite);
    }
    // What is written through the table is what the canvas reads, and the other way round.
    bitmap.Pixels[1][2] = TPixel{1, 2, 3};
    EXPECT_EQ(At(bitmap, 2, 1), RGB(3, 2, 1));
    Paint(bitmap, Blue, 0, 0, 1, 1);
    EXPECT_EQ(bitmap.Pixels[0][0].Blue, 255);
    EXPECT_EQ(bitmap.Pixels[0][0].Red, 0);
    EXPECT_THROW(bitmap.Pixels[2], ERangeError);
    EXPECT_THROW(bitmap.Pixels[-1], ERangeError);
    EXPECT_THROW(bitmap.Pixels[0][3], ERangeError);
    EXPECT_THROW(bitmap.MakeBlank(-1, 5), EInvalidGraphic);
    EXPECT_EQ(bitmap.Width(), 3);
}

TEST_F(MivoBmp, BlankPictureMaskedOnWhiteIsFullyTransparent) {
    TMivoBitmap blank, frame;
    blank.MakeBlank(300, 300);
    blank.MakeMask(0, 0);
    const TMivoBitmap* mask = blank.MaskBitmap();
    ASSERT_NE(mask, nullptr);
    ASSERT_EQ(mask->Width(), 300);
    for (int y = 0; y < 300; y += 37)
        for (int x = 0; x < 300; x += 41) {
            EXPECT_EQ(const_cast<TMivoBitmap*>(mask)->Canvas().Pixels(x, y), clWhite);
            EXPECT_EQ(At(blank, x, y), clBlack);
        }
    frame.MakeBlank(500, 400);
    Paint(frame, RGB(9, 8, 7), 0, 0, 500, 400);
    // Where the mask is white and the picture black, AND keeps the frame and OR adds nothing. The
    // draw covers x 100 to 399 and y 0 to 299, so the sampled points fall both inside and outside
    // it.
    blank.DrawTo(frame, 100, 0);
    for (int y = 0; y < 400; y += 13)
        for (int x = 0; x < 500; x += 17) ASSERT_EQ(At(frame, x, y), RGB(9, 8, 7));
}

TEST_F(MivoBmp, KeyColourIsTransparentEverywhereAndASecondMaskKeysOnBlack) {
    TMivoBitmap picture, frame;
    Figure(picture);
    picture.MakeMask(0, 0);
    EXPECT_EQ(At(picture, 0, 0), clBlack);
    EXPECT_EQ(At(picture, 2, 2), clBlack);  // the blue inside the figure is keyed too
    EXPECT_EQ(At(picture, 1, 1), Red);

    frame.MakeBlank(4, 4);
    picture.DrawTo(frame, 0, 0);
    const char* once[] = {"...K", ".RR.", ".R..", "...."};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const char c = once[y][x];
            EXPECT_EQ(At(frame, x, y), c == 'R'   ? Red
                                       : c == 'K' ? clBlack
                                                  : clWhite)
                << x << "," << y;
        }

    // Pixel (0, 0) is black now, so the second mask also makes the black pixel transparent.
    picture.MakeMask(0, 0);
    // The frame must be white again, since a transparent pixel leaves what is there and the black
    // from the first draw would remain at 3, 0.
    frame.MakeBlank(4, 4);
    picture.DrawTo(frame, 0, 0);
    EXPECT_EQ(At(frame, 3, 0), clWhite);
    EXPECT_EQ(At(frame, 1, 1), Red);
}

TEST_F(MivoBmp, MaskedDrawOutsideTheDestinationTouchesOnlyWhatItCovers) {
    TMivoBitmap picture;
    Figure(picture);
    picture.MakeMask(0, 0);
    // The offsets run from wholly off the upper left to wholly off the lower right. Each frame
    // pixel is traced back to picture pixel px, py: at offset -1, -1, frame pixel 0, 0 shows
    // picture pixel 1, 1, which is red, while frame pixel 1, 1 falls on the keyed 2, 2 and stays
    // white.
    for (int oy = -4; oy <= 4; ++oy)
        for (int ox = -4; ox <= 4; ++ox) {
            TMivoBitmap frame;
            frame.MakeBlank(3, 3);
            picture.DrawTo(frame, ox, oy);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x) {
                    const int px = x - ox, py = y - oy;
                    TColor want = clWhite;
                    if (px >= 0 && px < 4 && py >= 0 && py < 4) {
                        const bool red =
                            px >= 1 && px <= 2 && py >= 1 && py <= 2 && !(px == 2 && py == 2);
                        if (red) want = Red;
                        if (px == 3 && py == 0) want = clBlack;
                    }
                    ASSERT_EQ(At(frame, x, y), want) << ox << "," << oy << " " << x << "," << y;
                }
        }
}

// Drawing through the mask works only where the last mask found the picture opaque; a
// picture that changed since then still draws as its mask and then itself would.
TEST_F(MivoBmp, AKeyedPictureChangedSinceItsMaskDrawsAsTheMaskAndThenItself) {
    TMivoBitmap wide;
    wide.MakeBlank(6, 4);
    Paint(wide, Blue, 0, 0, 6, 4);
    wide.Pixels[1][5] = TPixel{0, 255, 0};
    bmptest::WriteFile(PathOf("wide.bmp"), bmptest::Bmp24(wide));
    // Each change runs after MakeMask, so the mask may no longer match the picture. Painting red
    // over the keyed pixel 1, 3, for instance, ORs red into the frame: at position 0 the frame's
    // blue 40, green 77, red 150 becomes blue 40, green 77, red 255.
    struct Case {
        const char* What;
        std::function<void(TMivoBitmap&)> Change;
    } cases[] = {
        {"as keyed", [](TMivoBitmap&) {}},
        {"drawn on where it was keyed", [](TMivoBitmap& p) { Paint(p, Red, 0, 3, 2, 4); }},
        {"loaded anew at another size", [&](TMivoBitmap& p) { p.LoadImage(PathOf("wide.bmp")); }},
        {"blank again", [](TMivoBitmap& p) { p.MakeBlank(4, 4); }},
    };
    for (const Case& c : cases) {
        TMivoBitmap picture;
        Figure(picture);
        picture.MakeMask(0, 0);
        c.Change(picture);
        for (int at : {-1, 0, 2}) {
            TMivoBitmap drawn, reference;
            for (TMivoBitmap* frame : {&drawn, &reference}) {
                frame->MakeBlank(5, 5);
                for (int y = 0; y < 5; ++y)
                    for (int x = 0; x < 5; ++x)
                        frame->Pixels[y][x] = TPixel{uint8_t(40 * x), 77, uint8_t(50 * y)};
            }
            picture.DrawTo(drawn, at, at);
            TMivoBitmap& mask = const_cast<TMivoBitmap&>(*picture.MaskBitmap());
            // The AND must come before the OR: it clears the frame where the mask is black, and
            // the OR then adds the picture's colours there. Reversed, the AND would wipe out the
            // opaque pixels just drawn.
            BitBlt(reference.Canvas().Handle(), at, at, picture.Width(), picture.Height(),
                   mask.Canvas().Handle(), 0, 0, SRCAND);
            BitBlt(reference.Canvas().Handle(), at, at, picture.Width(), picture.Height(),
                   picture.Canvas().Handle(), 0, 0, SRCPAINT);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 5; ++x)
                    ASSERT_EQ(At(drawn, x, y), At(reference, x, y))
                        << c.What << " at " << at << ": " << x << "," << y;
        }
    }
}

TEST_F(MivoBmp, LoadImageChoosesTheLoaderByExactSuffix) {
    TMivoBitmap source;
    source.MakeBlank(2, 3);
    source.Pixels[1][1] = TPixel{10, 20, 30};
    const std::vector<uint8_t> bmp = bmptest::Bmp24(source);
    struct Case {
        const char* Name;
        bool AsJpeg;
    } cases[] = {{"a.jpg", true},   {"b.jpeg", true}, {".jpg", true},   {"c.JPG", false},
                 {"d.Jpeg", false}, {"jpg", false},   {"e.bmp", false}, {"f.jpg.bmp", false}};
    for (const Case& c : cases) {
        // The same valid BMP bytes go under each name, so only the name can decide the loader. The
        // match is case-sensitive, needs the dot and looks at the end alone: "f.jpg.bmp" is read
        // as BMP.
        bmptest::WriteFile(PathOf(c.Name), bmp);
        TMivoBitmap bitmap;
        if (c.AsJpeg) {
            // BMP data read by the JPEG decoder is refused, with the file named.
            try {
                bitmap.LoadImage(PathOf(c.Name));
                ADD_FAILURE() << c.Name << " was not read as JPEG";
            } catch (const EInvalidGraphic& error) {
                EXPECT_NE(std::string(error.what()).find("JPEG"), std::string::npos) << c.Name;
                EXPECT_NE(std::string(error.what()).find(c.Name), std::string::npos) << c.Name;
            }
        } else {
            bitmap.LoadImage(PathOf(c.Name));
            ASSERT_EQ(bitmap.Pixels.Length(), 3) << c.Name;
            EXPECT_EQ(bitmap.Pixels[1][1].Red, 30) << c.Name;
        }
    }
}

TEST_F(MivoBmp, FailedLoadKeepsPictureTableAndMask) {
    TMivoBitmap picture;
    Figure(picture);
    picture.MakeMask(0, 0);
    const TMivoBitmap* mask = picture.MaskBitmap();
    TPixel* row = &picture.Pixels[1][0];
    // Five bytes open and begin like a BMP but end inside its header, so this failure comes from
    // parsing and not from opening.
    bmptest::WriteFile(PathOf("broken.bmp"), {'B', 'M', 1, 2, 3});
    EXPECT_THROW(picture.LoadImage(PathOf("missing.bmp")), EFOpenError);
    EXPECT_THROW(picture.LoadImage(PathOf("missing.jpg")), EFOpenError);
    EXPECT_THROW(picture.LoadImage(PathOf("broken.bmp")), EInvalidGraphic);
    EXPECT_EQ(picture.Width(), 4);
    EXPECT_EQ(&picture.Pixels[1][0], row);
    EXPECT_EQ(picture.MaskBitmap(), mask);
    EXPECT_EQ(At(picture, 1, 1), Red);
}

TEST_F(MivoBmp, TextFontClearsTheBrushAndPresentCopiesAtTheOrigin) {
    TMivoBitmap picture;
    picture.MakeBlank(2, 2);
    // A new bitmap's brush is already clear, so it is made solid first; otherwise the check below
    // would pass even if SetTextFont left the brush alone.
    picture.Canvas().Brush.SetColor(Red);
    picture.SetTextFont(30, {fsBold, fsItalic}, clWhite);
    EXPECT_EQ(picture.Canvas().Brush.Style(), bsClear);
    EXPECT_EQ(picture.Canvas().Font.Height, 30);
    picture.Pixels[1][1] = TPixel{0, 0, 255};

    TBitmap client;
    client.SetSize(6, 6);
    TCanvas box;
    // The box's origin is client pixel 3, 3, so picture pixel 1, 1 lands at 4, 4 and the white 0,
    // 0 at 3, 3. Client pixel 2, 2 lies outside the box and keeps the black of a newly sized
    // bitmap.
    box.SetTarget(&client, 3, 3, TRect{3, 3, 6, 6});
    picture.Present(box);
    EXPECT_EQ(client.Canvas().Pixels(4, 4), Red);
    EXPECT_EQ(client.Canvas().Pixels(3, 3), clWhite);
    EXPECT_EQ(client.Canvas().Pixels(2, 2), clBlack);
}

}  // namespace
