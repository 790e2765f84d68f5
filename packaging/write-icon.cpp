// Writes the game's icon as a PNG file, for the desktop's icon theme.
//   write-icon SIZE FILE
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "SdlBackend.h"

namespace {

bool WriteRows(png_structp png, png_infop info, std::FILE* file, const std::vector<uint8_t>& rgba,
               int size) {
    // libpng reports an error by jumping back to this setjmp, and the false result leaves png,
    // info and the file for main to release, as it does after success.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // A pixel takes four bytes, so at size 16 row 2 starts at byte 2 * 16 * 4 = 128.
    for (int y = 0; y < size; ++y) png_write_row(png, &rgba[size_t(y) * size * 4]);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is no number, so a wrong argument count and a bad SIZE both fail
    // the range test below.
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: write-icon SIZE FILE (SIZE from 16 to 1024)\n");
        return 2;
    }
    const std::vector<uint8_t> rgba = DrawZanboloIcon(size);
    std::FILE* file = std::fopen(argv[2], "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = file && info && WriteRows(png, info, file, rgba, size);
    png_destroy_write_struct(&png, &info);
    // fclose writes out what is still buffered, so its failure also means an incomplete file.
    if (file && std::fclose(file) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "write-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
