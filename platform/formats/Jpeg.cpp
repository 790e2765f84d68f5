#include "Jpeg.h"

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "Application.h"
#include "Exceptions.h"
#include "Files.h"
#include "Graphics.h"
#include "ShiftJis.h"

namespace {

// The library's default error handler ends the program. This one jumps back to the decoding
// call with the message kept; any warning (premature end of the data, corrupt data) counts
// as an error, so a damaged file is refused rather than shown half grey.
struct TErrorManager {
    jpeg_error_mgr Base;
    jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void FailDecoding(j_common_ptr cinfo) {
    TErrorManager* errors = reinterpret_cast<TErrorManager*>(cinfo->err);
    errors->Base.format_message(cinfo, errors->Message);
    std::longjmp(errors->Jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0) FailDecoding(cinfo);  // a warning; trace messages (level >= 0) are ignored
}

void CheckScans(j_common_ptr cinfo) {
    const j_decompress_ptr dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > TJPEGImage::MaxScans) {
        TErrorManager* errors = reinterpret_cast<TErrorManager*>(cinfo->err);
        std::snprintf(errors->Message, sizeof errors->Message, "more than %d progressive scans",
                      TJPEGImage::MaxScans);
        std::longjmp(errors->Jump, 1);
    }
}

// Everything the decoding touches lives in the caller's frame, so nothing in the frame
// that calls setjmp changes between setjmp and a jump back.
struct TDecoding {
    jpeg_decompress_struct Info;
    TErrorManager Errors;
    jpeg_progress_mgr Progress;
    std::vector<uint8_t>* Out;
    int Width;
    int Height;
    bool Stopped;  // the game is quitting
};

// Rows decoded between two looks at whether the game is quitting.
constexpr JDIMENSION kRowsBetweenQuitChecks = 64;

// False with Errors.Message set when the library reported an error.
bool Decode(TDecoding& d, const uint8_t* data, size_t size) {
    if (setjmp(d.Errors.Jump)) return false;
    jpeg_create_decompress(&d.Info);
    d.Info.mem->max_memory_to_use = TJPEGImage::MaxDecoderMemory;
    d.Progress.progress_monitor = CheckScans;
    d.Info.progress = &d.Progress;
    jpeg_mem_src(&d.Info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.Info, TRUE);
    if (d.Info.jpeg_color_space == JCS_CMYK || d.Info.jpeg_color_space == JCS_YCCK) {
        std::snprintf(d.Errors.Message, sizeof d.Errors.Message, "CMYK colour is not supported");
        return false;
    }
    const uint64_t pixels = uint64_t(d.Info.image_width) * d.Info.image_height;
    if (d.Info.image_width > unsigned(TBitmap::MaxSide) ||
        d.Info.image_height > unsigned(TBitmap::MaxSide) || pixels > uint64_t(TBitmap::MaxPixels)) {
        std::snprintf(d.Errors.Message, sizeof d.Errors.Message,
                      "a picture of %u x %u pixels is over the size limit", d.Info.image_width,
                      d.Info.image_height);
        return false;
    }
    d.Info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d.Info);
    d.Width = int(d.Info.output_width);
    d.Height = int(d.Info.output_height);
    const size_t rowBytes = size_t(d.Width) * 3;
    // The rows grow as they arrive, so a large header over a tiny body fails before the
    // whole picture is allocated.
    while (d.Info.output_scanline < d.Info.output_height) {
        const size_t row = d.Info.output_scanline;
        if (row % kRowsBetweenQuitChecks == 0 && Application.QuitRequested()) {
            d.Stopped = true;
            return false;
        }
        d.Out->resize((row + 1) * rowBytes);
        JSAMPROW rows[1] = {d.Out->data() + row * rowBytes};
        jpeg_read_scanlines(&d.Info, rows, 1);
    }
    jpeg_finish_decompress(&d.Info);
    return true;
}

}  // namespace

void TJPEGImage::LoadFromMemory(const uint8_t* data, size_t size,
                                const std::string& nameForErrors) {
    std::vector<uint8_t> pixels;
    TDecoding d{};
    d.Info.err = jpeg_std_error(&d.Errors.Base);
    d.Errors.Base.error_exit = FailDecoding;
    d.Errors.Base.emit_message = OnMessage;
    d.Out = &pixels;
    const bool ok = size > 0 && Decode(d, data, size);
    jpeg_destroy_decompress(&d.Info);
    if (d.Stopped) AbortWhenQuitRequested();
    if (!ok)
        throw EInvalidGraphic("Cannot read the JPEG picture \"" + ShownName(nameForErrors) +
                              "\": " + (size > 0 ? d.Errors.Message : "the file is empty"));
    FWidth = d.Width;
    FHeight = d.Height;
    FBgr = std::move(pixels);
    FFileName = nameForErrors;
}

void TJPEGImage::LoadFromFile(const std::string& fileName) {
    AbortWhenQuitRequested();
    const std::vector<uint8_t> bytes = ReadPictureFile(fileName, size_t(64) << 20);
    LoadFromMemory(bytes.data(), bytes.size(), fileName);
}

// The assignment that makes a decoded JPEG picture a bitmap.
void TBitmap::Assign(const TJPEGImage& source) {
    LoadPixels(source.Width(), source.Height(), source.Bgr().data(), source.Width() * 3,
               source.FileName());
}
