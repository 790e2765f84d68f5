/*
 * Encodes small four-colour JPEGs in memory with libjpeg and feeds them to TJPEGImage. The
 * accepted kinds are assigned to a TBitmap and sampled once per quadrant. Damaged, oversized or
 * unsupported ones must throw EInvalidGraphic and leave the picture loaded before them in place.
 * Encode supplies the input of both tests, and some bad files are made by cutting or patching its
 * output.
 */
#include "Jpeg.h"

// jpeglib.h needs size_t and FILE declared first.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>

#include "Exceptions.h"
#include "Graphics.h"

namespace {

enum class TKind { Baseline, Progressive, Gray, Cmyk, ManyScans };

// A width x height picture in four coloured quadrants (red, green, blue, white), encoded here.
std::vector<uint8_t> Encode(int width, int height, TKind kind) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager must be in place before jpeg_create_compress, which may already report
    // through it. The standard one exits the process on a fatal error, so a failed encode ends the
    // whole test run.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // Given a null buffer and size 0, jpeg_mem_dest allocates the memory itself, and the caller
    // has to free it.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    const bool gray = kind == TKind::Gray, cmyk = kind == TKind::Cmyk;
    info.input_components = gray ? 1 : cmyk ? 4 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; quality and scan script come
    // after, since this call would reset them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (kind == TKind::Progressive) jpeg_simple_progression(&info);
    std::vector<jpeg_scan_info> scans;
    if (kind == TKind::ManyScans) {
        // Every component, every coefficient on its own, first at half precision and then
        // refined: 3 x 128 scans, all legal.
        for (int c = 0; c < 3; ++c) {
            // The DC coefficient goes first because a progressive file may not send a component's
            // AC scans before its DC scan. That gives 2 + 63 * 2 = 128 scans per component.
            for (int refine = 0; refine < 2; ++refine)
                scans.push_back({1, {c}, 0, 0, refine, 1 - refine});
            for (int k = 1; k < 64; ++k)
                for (int refine = 0; refine < 2; ++refine)
                    scans.push_back({1, {c}, k, k, refine, 1 - refine});
        }
        // The library keeps only this pointer, so the vector must stay alive and unchanged until
        // compression has finished.
        info.scan_info = scans.data();
        info.num_scans = int(scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(width) * info.input_components);
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            // Numbers the quadrants 0 to 3, left to right and then down: in a 64 x 48 picture,
            // pixel (48, 12) gives 0 * 2 + 1 = 1, green.
            const int quadrant = (y >= height / 2) * 2 + (x >= width / 2);
            const uint8_t rgb[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
            uint8_t* p = row.data() + size_t(x) * info.input_components;
            if (gray)
                p[0] = uint8_t(quadrant * 80);
            else
                for (int i = 0; i < info.input_components; ++i) p[i] = i < 3 ? rgb[quadrant][i] : 0;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // buffer and size are final only after jpeg_finish_compress, and jpeg_destroy_compress does
    // not free the buffer, so it is copied and released here.
    std::vector<uint8_t> file(buffer, buffer + size);
    std::free(buffer);
    return file;
}

// JPEG is lossy, so colours are compared channel by channel within a tolerance.
bool Near(TColor a, TColor b, int tolerance) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

TEST(JpegLoad, DecodesAtFullSizeInColour) {
    for (TKind kind : {TKind::Baseline, TKind::Progressive, TKind::Gray}) {
        const std::vector<uint8_t> file = Encode(64, 48, kind);
        TJPEGImage jpeg;
        jpeg.LoadFromMemory(file.data(), file.size(), "quadrants.jpg");
        TBitmap picture;
        picture.Assign(jpeg);
        ASSERT_EQ(picture.Width(), 64);
        ASSERT_EQ(picture.Height(), 48);
        const TColor expected[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), clWhite};
        for (int q = 0; q < 4; ++q) {
            // The centre of each 32 x 24 quadrant, away from the edges where compression blends
            // neighbouring colours; q = 3 gives (48, 36).
            const int x = q % 2 ? 48 : 16, y = q / 2 ? 36 : 12;
            const uint8_t level = uint8_t(q * 80);
            const TColor want = kind == TKind::Gray ? RGB(level, level, level) : expected[q];
            EXPECT_TRUE(Near(picture.Canvas().Pixels(x, y), want, 12))
                << int(kind) << " quadrant " << q << " " << std::hex
                << picture.Canvas().Pixels(x, y);
        }
    }
}

// Each bad file is refused with a message naming it, quickly, and keeps the picture.
TEST(JpegLoad, BadFilesAreRefusedAndKeepThePicture) {
    const std::vector<uint8_t> good = Encode(64, 48, TKind::Baseline);
    // Only the size in the header changes; the compressed data still describes 16 x 16 pixels.
    auto withSize = [&](int width, int height) {
        std::vector<uint8_t> file = Encode(16, 16, TKind::Baseline);
        for (size_t i = 0; i + 8 < file.size(); ++i)
            if (file[i] == 0xFF && file[i + 1] == 0xC0) {  // start of frame: height, width
                // Sizes are stored high byte first: 16000 is 0x3E80, written as 0x3E, 0x80.
                file[i + 5] = uint8_t(height >> 8), file[i + 6] = uint8_t(height);
                file[i + 7] = uint8_t(width >> 8), file[i + 8] = uint8_t(width);
                break;
            }
        return file;
    };
    struct Case {
        const char* Name;
        std::vector<uint8_t> File;
        const char* Reason;
    } cases[] = {
        {"empty.jpg", {}, "empty"},
        {"truncated.jpg", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2),
         "remature end"},
        {"header only.jpg", std::vector<uint8_t>(good.begin(), good.begin() + 300), ""},
        {"huge header.jpg", withSize(16000, 16000), "size limit"},
        {"large header tiny body.jpg", withSize(4000, 4000), "remature end"},
        {"cmyk.jpg", Encode(16, 16, TKind::Cmyk), "CMYK"},
        {"many scans.jpg", Encode(16, 16, TKind::ManyScans), "scans"},
        {"not a jpeg.jpg", {'B', 'M', 0, 0, 0, 0, 0, 0}, ""},
    };
    for (const Case& c : cases) {
        TJPEGImage jpeg;
        // A good picture goes in first, so that the checks after the failure can tell whether it
        // survived.
        jpeg.LoadFromMemory(good.data(), good.size(), "good.jpg");
        try {
            // Only a load that does not throw reaches the next line; an exception of another type
            // passes the catch and fails the test.
            jpeg.LoadFromMemory(c.File.data(), c.File.size(), c.Name);
            ADD_FAILURE() << c.Name << " was accepted";
        } catch (const EInvalidGraphic& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.Name), std::string::npos) << message;
            EXPECT_NE(message.find(c.Reason), std::string::npos) << message;
        }
        EXPECT_EQ(jpeg.Width(), 64) << c.Name;
        EXPECT_EQ(jpeg.Bgr().size(), size_t(64 * 48 * 3)) << c.Name;
    }
}

TEST(JpegLoad, MissingFileIsAnOpenError) {
    TJPEGImage jpeg;
    EXPECT_THROW(jpeg.LoadFromFile("dat\\no such picture.jpg"), EFOpenError);
}

}  // namespace
