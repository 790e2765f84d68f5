#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "BmpTestFiles.h"
#include "Exceptions.h"
#include "Graphics.h"
#include "HeadlessSystem.h"

namespace {

using bmptest::BuildBmp;
using bmptest::TBmpFields;

const std::filesystem::path Suite = std::filesystem::path(ZANBOLO_SHARED_DIR) / "bmpsuite";

// The largest difference of any byte of two pictures of one size (-1 for different sizes).
int MaxDifference(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
    int most = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int i = 0; i < a.Width() * 3; ++i)
            most = std::max(most, std::abs(a.ScanLine(y)[i] - b.ScanLine(y)[i]));
    return most;
}

TBitmap& Load(TBitmap& bitmap, const std::string& suitePath) {
    bitmap.LoadFromFile((Suite / suitePath).string());
    return bitmap;
}

class BmpSuite : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(Suite)) GTEST_SKIP() << "no BMP suite at " << Suite;
    }
};

// Each variant of the suite's picture decodes to the same pixels as its plain form; the
// 16-bit ones are as close as five bits of a channel allow.
TEST_F(BmpSuite, EveryGoodVariantMatchesItsPlainForm) {
    struct Case {
        const char* Reference;
        const char* File;
        int Tolerance;
    } cases[] = {
        {"g/rgb24.bmp", "g/rgb24pal.bmp", 0},     {"g/rgb24.bmp", "g/rgb32.bmp", 0},
        {"g/rgb24.bmp", "g/rgb32bf.bmp", 0},      {"g/rgb24.bmp", "g/rgb32bfdef.bmp", 0},
        {"g/rgb24.bmp", "g/rgb16.bmp", 5},        {"g/rgb24.bmp", "g/rgb16-565.bmp", 4},
        {"g/rgb24.bmp", "g/rgb16-565pal.bmp", 4}, {"g/rgb24.bmp", "g/rgb16bfdef.bmp", 4},
        {"g/pal8.bmp", "g/pal8-0.bmp", 0},        {"g/pal8.bmp", "g/pal8os2.bmp", 0},
        {"g/pal8.bmp", "g/pal8rle.bmp", 0},       {"g/pal8.bmp", "g/pal8topdown.bmp", 0},
        {"g/pal8.bmp", "g/pal8v4.bmp", 0},        {"g/pal8.bmp", "g/pal8v5.bmp", 0},
        {"g/pal4.bmp", "g/pal4rle.bmp", 0},       {"g/pal1.bmp", "g/pal1wb.bmp", 0},
        {"g/rgb24.bmp", "g/pal8.bmp", 50},
    };
    for (const Case& c : cases) {
        TBitmap reference, picture;
        Load(reference, c.Reference);
        Load(picture, c.File);
        const int difference = MaxDifference(reference, picture);
        EXPECT_GE(difference, 0) << c.File;
        EXPECT_LE(difference, c.Tolerance) << c.File;
    }
    TBitmap picture;
    EXPECT_EQ(Load(picture, "g/rgb24.bmp").Canvas().Pixels(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(Load(picture, "g/pal1bg.bmp").Canvas().Pixels(0, 0), RGB(64, 255, 64));
    EXPECT_EQ(picture.PixelFormat(), pf1bit);
    for (const char* odd :
         {"g/pal8w124.bmp", "g/pal8w125.bmp", "g/pal8w126.bmp", "g/pal8nonsquare.bmp"}) {
        Load(picture, odd);
        EXPECT_GT(picture.Width(), 100) << odd;
        EXPECT_EQ(picture.Canvas().Pixels(0, 0), RGB(255, 0, 0)) << odd;
    }
}

// Questionable and bad files either load as a picture of a sane size or are refused with
// a message naming the file; a refusal keeps the picture loaded before.
TEST_F(BmpSuite, QuestionableAndBadFilesLoadOrFailCleanly) {
    int refused = 0;
    for (const char* folder : {"q", "b"})
        for (const auto& entry : std::filesystem::directory_iterator(Suite / folder)) {
            TBitmap picture;
            Load(picture, "g/pal4.bmp");
            const std::string name = entry.path().filename().string();
            try {
                picture.LoadFromFile(entry.path().string());
                EXPECT_GT(picture.Width(), 0) << name;
                EXPECT_LE(picture.Width(), 127) << name;
            } catch (const EInvalidGraphic& error) {
                ++refused;
                EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
                EXPECT_EQ(picture.Width(), 127) << name;
                EXPECT_EQ(picture.Canvas().Pixels(0, 0), RGB(255, 0, 0)) << name;
            }
        }
    EXPECT_GE(refused, 15);
}

// Run-length pictures built here, with every escape: end of row, a move, literal pixels
// with padding, and the end of the picture.
TEST(BmpLoad, RunLengthEscapesPlacePixelsExactly) {
    TBmpFields f;
    f.Width = 5;
    f.Height = 3;
    f.Bits = 8;
    f.Compression = 1;
    f.ColorsUsed = 3;
    const std::vector<uint8_t> palette = {0, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};  // K R B
    // Bottom row: 2 x red, literal B R B; middle row: move right 1 and up 1, so the
    // top row gets 1 x blue at x = 1; end.
    const std::vector<uint8_t> rle = {2, 1, 0, 3, 2, 1, 2, 0, 0, 0, 0, 2, 1, 1, 1, 2, 0, 1};
    TBitmap picture;
    const std::vector<uint8_t> file = BuildBmp(f, palette, rle);
    picture.LoadFromMemory(file.data(), file.size(), "rle8.bmp");
    const TColor K = clBlack, R = RGB(255, 0, 0), B = RGB(0, 0, 255);
    const TColor expected[3][5] = {{K, B, K, K, K}, {K, K, K, K, K}, {R, R, B, R, B}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(picture.Canvas().Pixels(x, y), expected[y][x]);
    EXPECT_EQ(picture.PixelFormat(), pf8bit);
}

TEST(BmpLoad, BitFieldsCoreHeaderAndTopDownRows) {
    // 32 bits with 10-10-10 fields: red is the top ten bits.
    TBmpFields f;
    f.Width = 2;
    f.Height = -1;  // top-down
    f.Bits = 32;
    f.Compression = 3;
    std::vector<uint8_t> masks;
    for (uint32_t mask : {0x3FF00000u, 0x000FFC00u, 0x000003FFu}) bmptest::Put32(masks, mask);
    std::vector<uint8_t> pixels;
    bmptest::Put32(pixels, 0x3FF00000u);                   // red
    bmptest::Put32(pixels, 0x000003FFu | (0x200u << 10));  // blue and half green
    std::vector<uint8_t> file = BuildBmp(f, masks, pixels);
    TBitmap picture;
    picture.LoadFromMemory(file.data(), file.size(), "fields.bmp");
    EXPECT_EQ(picture.Canvas().Pixels(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(picture.Canvas().Pixels(1, 0), RGB(0, 128, 255));

    // The short core header with a three-byte palette, bottom-up rows.
    f = TBmpFields{};
    f.HeaderSize = 12;
    f.Width = 1;
    f.Height = 2;
    f.Bits = 1;
    file = BuildBmp(f, {0, 0, 0, 255, 255, 255}, {0x00, 0, 0, 0, 0x80, 0, 0, 0});
    picture.LoadFromMemory(file.data(), file.size(), "core.bmp");
    EXPECT_EQ(picture.Canvas().Pixels(0, 0), clWhite);
    EXPECT_EQ(picture.Canvas().Pixels(0, 1), clBlack);
}

// Each malformed file is refused with a message naming it, and the picture stays as it was.
TEST(BmpLoad, MalformedFilesAreRefusedAndKeepThePicture) {
    const std::vector<uint8_t> pixels(16, 0x40);
    auto with = [&](auto change) {
        TBmpFields f;
        change(f);
        return BuildBmp(f, {}, pixels);
    };
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> file = with([](TBmpFields&) {});
        for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(value >> (8 * i));
        return file;
    };
    const std::vector<uint8_t> plain = with([](TBmpFields&) {});
    TBmpFields rle8;
    rle8.Width = 2;
    rle8.Height = 2;
    rle8.Bits = 8;
    rle8.Compression = 1;
    const std::vector<uint8_t> palette(8, 0);
    auto runs = [&](std::vector<uint8_t> stream) { return BuildBmp(rle8, palette, stream); };
    TBmpFields rle4 = rle8;
    rle4.Bits = 4;
    rle4.Compression = 2;

    struct Case {
        const char* Name;
        std::vector<uint8_t> File;
    } cases[] = {
        {"empty", {}},
        {"not a bitmap", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0}},
        {"header cut off", std::vector<uint8_t>(plain.begin(), plain.begin() + 30)},
        {"zero width", with([](TBmpFields& f) { f.Width = 0; })},
        {"zero height", with([](TBmpFields& f) { f.Height = 0; })},
        {"negative width", with([](TBmpFields& f) { f.Width = -2; })},
        {"lowest height", with([](TBmpFields& f) { f.Height = INT32_MIN; })},
        {"huge", with([](TBmpFields& f) { f.Width = f.Height = 100000; })},
        {"too wide", with([](TBmpFields& f) { f.Width = 16385, f.Height = 1; })},
        {"too many pixels", with([](TBmpFields& f) { f.Width = f.Height = 8192; })},
        {"bit depth 0", with([](TBmpFields& f) { f.Bits = 0; })},
        {"bit depth 3", with([](TBmpFields& f) { f.Bits = 3; })},
        {"bit depth 7", with([](TBmpFields& f) { f.Bits = 7; })},
        {"bit depth 64", with([](TBmpFields& f) { f.Bits = 64; })},
        {"planes 0", with([](TBmpFields& f) { f.Planes = 0; })},
        {"unknown header", with([](TBmpFields& f) { f.HeaderSize = 200; })},
        {"jpeg inside", with([](TBmpFields& f) { f.Compression = 4; })},
        {"rle at 24 bits", with([](TBmpFields& f) { f.Compression = 1; })},
        {"palette over 256", with([](TBmpFields& f) { f.Bits = 8, f.ColorsUsed = 257; })},
        {"palette count overflow",
         with([](TBmpFields& f) { f.Bits = 8, f.ColorsUsed = 0xFFFFFFFF; })},
        {"palette past the end", with([](TBmpFields& f) { f.Bits = 8, f.ColorsUsed = 200; })},
        {"offset past the end", patched(10, 0x10000)},
        {"offset inside the header", patched(10, 20)},
        {"truncated pixels", with([](TBmpFields& f) { f.Width = 3, f.Height = 3; })},
        {"run past the row", runs({3, 0, 0, 1})},
        {"literal past the row", runs({0, 3, 0, 0, 0, 0, 0, 1})},
        {"run on a row below the picture", runs({0, 0, 0, 0, 1, 0, 0, 1})},
        {"move past the picture", runs({0, 2, 1, 5, 0, 1})},
        {"rle4 run past the row", BuildBmp(rle4, palette, {3, 0x11, 0, 1})},
    };
    for (const Case& c : cases) {
        TBitmap picture;
        picture.SetSize(1, 1);
        picture.ScanLine(0)[0] = 77;
        try {
            picture.LoadFromMemory(c.File.data(), c.File.size(), c.Name);
            ADD_FAILURE() << c.Name << " was accepted";
        } catch (const EInvalidGraphic& error) {
            EXPECT_NE(std::string(error.what()).find(c.Name), std::string::npos) << error.what();
        }
        EXPECT_EQ(picture.Width(), 1) << c.Name;
        EXPECT_EQ(picture.ScanLine(0)[0], 77) << c.Name;
    }
}

// A picture that would take the pictures held at once past the budget is refused before it
// is decoded and the bitmap keeps its own; a reload counts in place of what it replaces, a
// copy (a mask) or a blank counts nothing, and what a bitmap frees makes room again.
TEST(BmpLoad, ThePicturesHeldAtOnceStayWithinTheBudget) {
    const std::vector<uint8_t> big = bmptest::GreyRle8(4096, 4096);  // 48 MiB decoded
    const int64_t bigBytes = int64_t(4096) * 3 * 4096;
    static_assert(TBitmap::PictureBudget / (int64_t(4096) * 3 * 4096) == 2);
    ASSERT_EQ(TBitmap::PicturesHeld(), 0);
    {
        TBitmap first, second, third, copy;
        first.LoadFromMemory(big.data(), big.size(), "first.bmp");
        second.LoadFromMemory(big.data(), big.size(), "second.bmp");
        third.SetSize(1, 1);
        try {
            third.LoadFromMemory(big.data(), big.size(), "third.bmp");
            ADD_FAILURE() << "the third picture was accepted";
        } catch (const EInvalidGraphic& error) {
            EXPECT_STREQ(error.what(),
                         "Cannot load the picture \"third.bmp\": its 4096 x 4096 pixels (48 MiB) "
                         "and the 96 MiB of the other pictures held are more than the 128 MiB "
                         "all pictures may take at once");
        }
        EXPECT_EQ(third.Width(), 1);
        first.LoadFromMemory(big.data(), big.size(), "first.bmp");
        copy.Assign(first);
        EXPECT_EQ(TBitmap::PicturesHeld(), 2 * bigBytes);
        second.SetSize(10, 10);
        third.LoadFromMemory(big.data(), big.size(), "third.bmp");
        EXPECT_EQ(TBitmap::PicturesHeld(), 2 * bigBytes);
    }
    EXPECT_EQ(TBitmap::PicturesHeld(), 0);
}

// Once a quit is asked, a picture load stops at its next step and says nothing; the bitmap
// keeps its picture.
TEST(BmpLoad, AQuitStopsAPictureLoad) {
    TBmpFields f;
    f.Width = f.Height = 256;
    const std::vector<uint8_t> file = BuildBmp(f, {}, std::vector<uint8_t>(256 * 256 * 3, 9));
    UseHeadlessBackends().RequestQuit();
    TBitmap picture;
    picture.SetSize(1, 1);
    EXPECT_THROW(picture.LoadFromMemory(file.data(), file.size(), "a.bmp"), EAbort);
    EXPECT_THROW(picture.LoadFromFile("dat\\no such picture.bmp"), EAbort);
    EXPECT_EQ(picture.Width(), 1);
    UseHeadlessBackends();  // the request ends with this test
}

TEST(BmpLoad, MissingFileIsAnOpenError) {
    TBitmap picture;
    try {
        picture.LoadFromFile("dat\\no such picture.bmp");
        FAIL();
    } catch (const EFOpenError& error) {
        EXPECT_NE(std::string(error.what()).find("no such picture.bmp"), std::string::npos);
    }
}

}  // namespace
