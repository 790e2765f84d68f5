/*
 * Draws rectangles and blits into small bitmaps and compares the result with values worked out
 * separately in the tests. Fill lays a flat ground and Pattern a picture whose colours give away
 * their position, so a misplaced pixel is noticed. Blits go through the canvases' handles, and
 * results are read back as colours with Pixels or as raw bytes with ScanLine. The two differ in
 * order: a colour value has red in its low byte, while a row stores blue first.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Exceptions.h"
#include "Graphics.h"

namespace {

void Fill(TBitmap& bitmap, TColor color) {
    // Rectangle draws its edge with the pen, so both get the colour. The canvas keeps them
    // afterwards, and later drawing uses them unless it sets its own.
    bitmap.Canvas().Brush.SetColor(color);
    bitmap.Canvas().Pen.Color = color;
    bitmap.Canvas().Rectangle(0, 0, bitmap.Width(), bitmap.Height());
}

// A picture whose pixel (x, y) has the colour RGB(x, y, x ^ y).
void Pattern(TBitmap& bitmap, int width, int height) {
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bitmap.ScanLine(y) + x * 3;
            // Rows hold blue, green, red: pixel (3, 1) becomes the bytes 2, 1, 3. Red and green
            // repeat only after 256 columns or rows, so within that size no two pixels are alike.
            p[0] = uint8_t(x ^ y);
            p[1] = uint8_t(y);
            p[2] = uint8_t(x);
        }
}

TEST(Graphics, ColourValuesAreRedInTheLowByte) {
    EXPECT_EQ(RGB(192, 96, 96), 0x006060C0u);
    EXPECT_EQ(clWhite, 0x00FFFFFFu);
    EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
    EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}

TEST(Graphics, NewBitmapIsEmptyAndRowsAreStable) {
    TBitmap bitmap;
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_THROW(bitmap.ScanLine(0), ERangeError);
    EXPECT_EQ(bitmap.Canvas().Pixels(0, 0), CLR_INVALID);

    bitmap.SetSize(5, 3);
    uint8_t* row = bitmap.ScanLine(2);
    // Rows lie top down in memory, one stride apart. Five pixels need 15 bytes, so a stride that
    // is a multiple of 4 has padding at the end.
    EXPECT_EQ(bitmap.ScanLine(1) + bitmap.Stride(), row);
    EXPECT_EQ(bitmap.Stride() % 4, 0);
    row[3] = 7;  // blue of pixel (1, 2)
    Fill(bitmap, clWhite);
    bitmap.Canvas().Brush.SetColor(RGB(10, 20, 30));
    bitmap.Canvas().Pen.Color = RGB(10, 20, 30);
    // Right and bottom are exclusive, so this is the single pixel (1, 2). The row pointer taken
    // before drawing must still see it: its blue byte turns from 255 to 30.
    bitmap.Canvas().Rectangle(1, 2, 2, 3);
    EXPECT_EQ(bitmap.ScanLine(2), row);
    EXPECT_EQ(row[3], 30);
    EXPECT_EQ(bitmap.Canvas().Pixels(1, 2), RGB(10, 20, 30));
    EXPECT_THROW(bitmap.ScanLine(3), ERangeError);
    EXPECT_THROW(bitmap.SetSize(-1, 3), EInvalidGraphic);
    EXPECT_THROW(bitmap.SetSize(TBitmap::MaxSide + 1, 1), EInvalidGraphic);
}

TEST(Graphics, RectangleFillsWithBrushAndOutlinesWithPen) {
    TBitmap bitmap;
    bitmap.SetSize(6, 6);
    Fill(bitmap, clBlack);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush.SetColor(RGB(0, 0, 255));
    canvas.Pen.Color = RGB(255, 0, 0);
    canvas.Rectangle(1, 1, 5, 4);
    const char* expected[] = {
        "......", ".RRRR.", ".RBBR.", ".RRRR.", "......", "......",
    };
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const TColor want = expected[y][x] == 'R'   ? RGB(255, 0, 0)
                                : expected[y][x] == 'B' ? RGB(0, 0, 255)
                                                        : clBlack;
            EXPECT_EQ(canvas.Pixels(x, y), want) << x << "," << y;
        }
    // A clear brush leaves the inside alone; assigning a colour makes it solid again.
    canvas.Brush.SetStyle(bsClear);
    canvas.Pen.Color = clWhite;
    canvas.Rectangle(0, 0, 6, 6);
    EXPECT_EQ(canvas.Pixels(2, 2), RGB(0, 0, 255));
    EXPECT_EQ(canvas.Pixels(5, 5), clWhite);
    canvas.Brush.SetColor(clBlack);
    EXPECT_EQ(canvas.Brush.Style(), bsSolid);
    // Far outside and huge coordinates are clipped.
    canvas.Rectangle(-100000, 3, INT32_MAX, INT32_MAX);
    // The left, right and bottom edges lie outside the bitmap, so from row 4 down only the brush
    // shows. Pixel (5, 2), above the rectangle, keeps the white of the earlier outline.
    EXPECT_EQ(canvas.Pixels(0, 3), clWhite);  // the top of the outline
    EXPECT_EQ(canvas.Pixels(5, 5), clBlack);
    EXPECT_EQ(canvas.Pixels(5, 2), clWhite);
}

TEST(Graphics, RasterOperationsPerBit) {
    struct Case {
        // The source byte is 0x35 and the destination byte 0x34. The last operation keeps the
        // destination bits that the source lacks: 0x34 & 0xCA is 0.
        uint32_t Rop;
        uint8_t Expected;
    } cases[] = {{SRCCOPY, 0x35},
                 {SRCAND, 0x34 & 0x35},
                 {SRCPAINT, 0x34 | 0x35},
                 {0x00220326, 0x34 & ~0x35}};
    for (const Case& c : cases) {
        TBitmap source, destination;
        source.SetSize(2, 1);
        destination.SetSize(2, 1);
        std::fill_n(source.ScanLine(0), 6, 0x35);
        std::fill_n(destination.ScanLine(0), 6, 0x34);
        EXPECT_TRUE(BitBlt(destination.Canvas().Handle(), 0, 0, 2, 1, source.Canvas().Handle(), 0,
                           0, c.Rop));
        for (int i = 0; i < 6; ++i) EXPECT_EQ(destination.ScanLine(0)[i], c.Expected) << c.Rop;
    }
    TBitmap a, b;
    a.SetSize(1, 1);
    b.SetSize(1, 1);
    EXPECT_FALSE(BitBlt(a.Canvas().Handle(), 0, 0, 1, 1, b.Canvas().Handle(), 0, 0, 0x00BB0226));
}

// The row loops work on many bytes at a time: every width, start and clipped edge must still
// give each byte exactly what the operation says.
TEST(Graphics, EveryRasterOperationMatchesAByteReferenceAtAnyWidthAndOffset) {
    const uint32_t rops[] = {SRCCOPY, SRCAND, SRCPAINT, 0x00220326};
    auto expected = [](uint32_t rop, uint8_t d, uint8_t s) {
        return uint8_t(rop == SRCCOPY    ? s
                       : rop == SRCAND   ? d & s
                       : rop == SRCPAINT ? d | s
                                         : d & ~s);
    };
    TBitmap source;
    Pattern(source, 250, 3);
    for (uint32_t rop : rops)
        for (int width : {1, 5, 11, 43, 64, 171, 250})
            for (int x : {-3, 0, 7, 120})
                for (int sourceX : {0, 2}) {
                    TBitmap destination;
                    destination.SetSize(200, 3);
                    for (int y = 0; y < 3; ++y)
                        for (int i = 0; i < 600; ++i)
                            destination.ScanLine(y)[i] = uint8_t(i * 7 + y);
                    BitBlt(destination.Canvas().Handle(), x, 0, width, 3, source.Canvas().Handle(),
                           sourceX, 0, rop);
                    for (int y = 0; y < 3; ++y)
                        for (int i = 0; i < 600; ++i) {
                            const uint8_t before = uint8_t(i * 7 + y);
                            // With x = 7 and sourceX = 2, byte 31 belongs to pixel 10 and takes
                            // byte 1 of source column 5.
                            const int column = i / 3 - x + sourceX;  // source column of this byte
                            const bool covered = i / 3 >= x && i / 3 < x + width && column < 250;
                            // The source is read for covered bytes alone; elsewhere column can be
                            // negative, as for pixel 0 with x = 7 and sourceX = 0, which gives -7.
                            const uint8_t want =
                                covered
                                    ? expected(rop, before, source.ScanLine(y)[column * 3 + i % 3])
                                    : before;
                            ASSERT_EQ(destination.ScanLine(y)[i], want)
                                << std::hex << rop << std::dec << " width " << width << " at " << x
                                << " from " << sourceX << ", row " << y << " byte " << i;
                        }
                }
}

// One pass through a mask gives what the mask with SRCAND and then the picture with SRCPAINT
// give: at every offset and width, from inside the source, and with a mask smaller or larger
// than the picture.
TEST(Graphics, BlitThroughMaskIsTheMaskAndThenThePicture) {
    TBitmap picture;
    Pattern(picture, 70, 4);
    auto ground = [](TBitmap& bitmap) {
        bitmap.SetSize(60, 5);
        for (int y = 0; y < 5; ++y)
            for (int i = 0; i < 180; ++i) bitmap.ScanLine(y)[i] = uint8_t(i * 7 + y * 3 + 1);
    };
    // At 33 columns the mask ends before the picture. Past its edge the first pass has nothing to
    // AND, so the second ORs the picture onto untouched ground, and the single pass must do the
    // same.
    for (int maskWidth : {70, 33, 90}) {
        TBitmap mask;
        mask.SetSize(maskWidth, 4);
        for (int y = 0; y < 4; ++y)
            for (int i = 0; i < maskWidth * 3; ++i)
                mask.ScanLine(y)[i] = (i / 3 + y) % 3 == 0 ? 255 : (i % 5 == 0 ? 0x0F : 0);
        for (int width : {1, 9, 37, 70})
            for (int x : {-4, 0, 13, 55})
                for (int sourceX : {0, 3}) {
                    TBitmap twoPasses, onePass;
                    ground(twoPasses);
                    ground(onePass);
                    // At y = -1 the block's first row is cut off: rows 1 to 3 land on rows 0 to 2,
                    // and rows 3 and 4 must stay as they were. The AND has to come first, since
                    // after the OR it would also cut into the picture's bits.
                    BitBlt(twoPasses.Canvas().Handle(), x, -1, width, 4, mask.Canvas().Handle(),
                           sourceX, 0, SRCAND);
                    BitBlt(twoPasses.Canvas().Handle(), x, -1, width, 4, picture.Canvas().Handle(),
                           sourceX, 0, SRCPAINT);
                    EXPECT_TRUE(BlitThroughMask(onePass.Canvas().Handle(), x, -1, width, 4,
                                                picture.Canvas().Handle(), mask.Canvas().Handle(),
                                                sourceX, 0));
                    for (int y = 0; y < 5; ++y)
                        ASSERT_EQ(0, std::memcmp(onePass.ScanLine(y), twoPasses.ScanLine(y), 180))
                            << "mask " << maskWidth << " width " << width << " at " << x << " from "
                            << sourceX << ", row " << y;
                }
    }
    // Onto the picture itself it still reads the block before writing it.
    TBitmap copy, mask;
    copy.Assign(picture);
    mask.SetSize(70, 4);
    BitBlt(copy.Canvas().Handle(), 1, 1, 70, 4, mask.Canvas().Handle(), 0, 0, SRCAND);
    BitBlt(copy.Canvas().Handle(), 1, 1, 70, 4, copy.Canvas().Handle(), 0, 0, SRCPAINT);
    // Moved by (1, 1) within one bitmap, pixel (1, 1) is both written and the source for (2, 2),
    // so copying in place row by row would pick up new values. The last row and column of the
    // block fall off the edge.
    BlitThroughMask(picture.Canvas().Handle(), 1, 1, 70, 4, picture.Canvas().Handle(),
                    mask.Canvas().Handle(), 0, 0);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(0, std::memcmp(picture.ScanLine(y), copy.ScanLine(y), 210));
    TCanvas nowhere;
    EXPECT_FALSE(BlitThroughMask(&nowhere, 0, 0, 1, 1, picture.Canvas().Handle(),
                                 mask.Canvas().Handle(), 0, 0));
}

// Blits a 4 x 4 pattern at every offset around a 6 x 5 destination and checks every pixel.
TEST(Graphics, BlitIsClippedAtEveryEdge) {
    TBitmap source;
    Pattern(source, 4, 4);
    for (int y = -5; y <= 6; ++y)
        for (int x = -5; x <= 7; ++x) {
            TBitmap destination;
            destination.SetSize(6, 5);
            // No pixel of the pattern has this colour, as (1, 1) is RGB(1, 1, 0). An untouched
            // pixel therefore can't pass for a copied one.
            Fill(destination, RGB(1, 1, 1));
            BitBlt(destination.Canvas().Handle(), x, y, 4, 4, source.Canvas().Handle(), 0, 0,
                   SRCCOPY);
            for (int dy = 0; dy < 5; ++dy)
                for (int dx = 0; dx < 6; ++dx) {
                    const int sx = dx - x, sy = dy - y;
                    const bool inside = sx >= 0 && sx < 4 && sy >= 0 && sy < 4;
                    const TColor want = inside ? source.Canvas().Pixels(sx, sy) : RGB(1, 1, 1);
                    ASSERT_EQ(destination.Canvas().Pixels(dx, dy), want)
                        << "at " << x << "," << y << " pixel " << dx << "," << dy;
                }
        }
}

TEST(Graphics, BlitClipsAtTheSourceToo) {
    TBitmap source, destination;
    Pattern(source, 4, 4);
    destination.SetSize(4, 4);
    Fill(destination, clBlack);
    // Source from (-1, 2), 4 x 4: only source columns 0..2, rows 2..3 exist.
    BitBlt(destination.Canvas().Handle(), 0, 0, 4, 4, source.Canvas().Handle(), -1, 2, SRCCOPY);
    // Destination column 0 would need source column -1 and row 2 would need source row 4, so both
    // keep the black ground; the rest isn't shifted to fill the gap.
    EXPECT_EQ(destination.Canvas().Pixels(0, 0), clBlack);
    EXPECT_EQ(destination.Canvas().Pixels(1, 0), source.Canvas().Pixels(0, 2));
    EXPECT_EQ(destination.Canvas().Pixels(3, 1), source.Canvas().Pixels(2, 3));
    EXPECT_EQ(destination.Canvas().Pixels(1, 2), clBlack);
    // Within one picture an overlapping move reads the block before writing it.
    BitBlt(source.Canvas().Handle(), 1, 1, 3, 3, source.Canvas().Handle(), 0, 0, SRCCOPY);
    // This is the old (2, 2). Copying forward in place would drag the black of (0, 0) down the
    // diagonal and leave (3, 3) black.
    EXPECT_EQ(source.Canvas().Pixels(3, 3), RGB(2, 2, 0));
    EXPECT_EQ(source.Canvas().Pixels(1, 1), RGB(0, 0, 0));
}

TEST(Graphics, CanvasOnAForeignTargetUsesOriginAndClip) {
    TBitmap client;
    client.SetSize(20, 10);
    Fill(client, clBlack);
    TCanvas box;
    int changes = 0;
    box.OnChange = [&] { ++changes; };
    // Origin and clip are both in the client's coordinates; the box's own (0, 0) is client pixel
    // (5, 2).
    box.SetTarget(&client, 5, 2, TRect{5, 2, 10, 6});  // a 5 x 4 box at (5, 2)
    box.Brush.SetColor(clWhite);
    box.Pen.Color = clWhite;
    box.Rectangle(-3, -3, 100, 100);
    EXPECT_EQ(changes, 1);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 5 && x < 10 && y >= 2 && y < 6;
            EXPECT_EQ(client.Canvas().Pixels(x, y), inside ? clWhite : clBlack) << x << "," << y;
        }
    EXPECT_EQ(box.Pixels(0, 0), clWhite);
    // Box column 5 is client column 10, which exists but lies outside the clip, so it can't be
    // read either.
    EXPECT_EQ(box.Pixels(5, 0), CLR_INVALID);

    TBitmap picture;
    Pattern(picture, 8, 8);
    EXPECT_TRUE(BitBlt(box.Handle(), -1, 1, 8, 8, picture.Canvas().Handle(), 0, 0, SRCCOPY));
    EXPECT_EQ(changes, 2);
    // Starting at -1, box column 0 takes picture column 1, and box row 1 is client row 3. Client
    // pixel (9, 5) is box (4, 3) and so picture (5, 2).
    EXPECT_EQ(client.Canvas().Pixels(5, 3), picture.Canvas().Pixels(1, 0));
    EXPECT_EQ(client.Canvas().Pixels(9, 5), picture.Canvas().Pixels(5, 2));
    EXPECT_EQ(client.Canvas().Pixels(10, 5), clBlack);
    EXPECT_EQ(client.Canvas().Pixels(5, 2), clWhite);
}

TEST(Graphics, AssignCopiesAndMaskKeysOnExactColour) {
    TBitmap picture, copy;
    Pattern(picture, 3, 2);
    copy.Assign(picture);
    ASSERT_EQ(copy.Width(), 3);
    ASSERT_EQ(copy.Height(), 2);
    EXPECT_NE(copy.ScanLine(0), picture.ScanLine(0));
    EXPECT_EQ(copy.Canvas().Pixels(2, 1), picture.Canvas().Pixels(2, 1));
    copy.Mask(picture.Canvas().Pixels(1, 1));  // RGB(1, 1, 0): only that pixel matches
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(copy.Canvas().Pixels(x, y), x == 1 && y == 1 ? clWhite : clBlack);
    // A key read from outside the picture matches nothing, not white.
    TBitmap white;
    white.SetSize(2, 1);
    Fill(white, clWhite);
    // Pixels(5, 5) gives CLR_INVALID, which is 0xFFFFFFFF; comparing only its lower three bytes
    // would take it for white and match the whole picture.
    white.Mask(white.Canvas().Pixels(5, 5));
    EXPECT_EQ(white.Canvas().Pixels(0, 0), clBlack);
    copy.SetPixelFormat(pf24bit);
    EXPECT_EQ(copy.PixelFormat(), pf24bit);
}

}  // namespace
