/*
 * Encodes a 24-bit BGR bitmap as JPEG in memory with libjpeg, feeding the rows top-down whichever
 * way the bitmap stores them. Fatal libjpeg errors go to Fail, which copies the message into the
 * caller's reason and longjmps back into EncodeJpeg. There the compressor and any output buffer
 * are released and an empty vector is returned.
 */
#include "platform/media/picture_files.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "platform/media/bitmap_rows.h"

// After the platform's headers: it defines TRUE and FALSE as macros where they are not yet.
#include <jpeglib.h>

namespace platform::media {
namespace {

// The error manager must be the first member, because libjpeg passes back only jpeg->err and Fail
// casts it to this struct.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
    std::string* reason;
};

// Stands in for libjpeg's default error_exit, which would end the program, and never returns to
// libjpeg.
[[noreturn]] void Fail(j_common_ptr jpeg) {
    auto* errors = reinterpret_cast<JpegErrors*>(jpeg->err);
    char message[JMSG_LENGTH_MAX];
    (*jpeg->err->format_message)(jpeg, message);
    *errors->reason = message;
    std::longjmp(errors->escape, 1);
}

} // namespace

std::vector<uint8_t> EncodeJpeg(
    const BITMAPINFOHEADER& header, const uint8_t* rows, int quality, std::string& reason) {
    std::vector<uint8_t> out;
    const int width = header.biWidth;
    const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    if (header.biBitCount != 24 || width <= 0 || height <= 0) {
        reason = "the picture is not one of 24-bit pixels";
        return out;
    }
    // Stored rows are padded to 4 bytes; for example, width 3 needs 9 bytes and is stored in 12.
    const size_t stride = BitmapStride(width, 24);
    jpeg_compress_struct jpeg {};
    JpegErrors errors {};
    errors.reason = &reason;
    jpeg.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = Fail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // A longjmp from Fail arrives here with 1.
    if (setjmp(errors.escape)) {
        jpeg_destroy_compress(&jpeg);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&jpeg);
    jpeg_mem_dest(&jpeg, &buffer, &size);
    jpeg.image_width = static_cast<JDIMENSION>(width);
    jpeg.image_height = static_cast<JDIMENSION>(height);
    jpeg.input_components = 3;
    // JCS_EXT_BGR lets libjpeg read the bitmap's blue, green, red byte order without reordering.
    jpeg.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, quality, TRUE);
    // Colour at half the width and the full height, as a YUY2 camera gives it: none of the
    // camera's colour detail is thrown away.
    jpeg.comp_info[0].h_samp_factor = 2;
    jpeg.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&jpeg, TRUE);
    while (jpeg.next_scanline < jpeg.image_height) {
        const int row = static_cast<int>(jpeg.next_scanline);
        // A positive biHeight means rows are stored bottom-up, so for height 480 scanline 10 reads
        // stored row 469.
        const int stored = header.biHeight > 0 ? height - 1 - row : row;
        JSAMPROW line = const_cast<JSAMPROW>(rows + static_cast<size_t>(stored) * stride);
        jpeg_write_scanlines(&jpeg, &line, 1);
    }
    jpeg_finish_compress(&jpeg);
    out.assign(buffer, buffer + size);
    jpeg_destroy_compress(&jpeg);
    std::free(buffer);
    return out;
}

} // namespace platform::media
