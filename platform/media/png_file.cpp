/*
 * Encodes a 24-bit bitmap (bytes B, G, R, rows of BitmapStride bytes, bottom-up when biHeight is
 * positive) as a PNG in memory with libpng. One PngWrite record serves libpng as both its output
 * and its error pointer, so Append fills the vector and Fail sets the reason. Any libpng error
 * jumps back to the setjmp in EncodePng, which then returns an empty vector.
 */
#include <cstdlib>

#include <png.h>

#include "platform/media/bitmap_rows.h"
#include "platform/media/picture_files.h"

namespace platform::media {
namespace {

// libpng hands this record back to Append through png_get_io_ptr and to Fail through
// png_get_error_ptr.
struct PngWrite {
    std::vector<uint8_t>* out;
    std::string* reason;
};

void Append(png_structp png, png_bytep data, png_size_t size) {
    auto* write = static_cast<PngWrite*>(png_get_io_ptr(png));
    write->out->insert(write->out->end(), data, data + size);
}

// The output lives in memory, so there is nothing to flush.
void Flush(png_structp) { }

// libpng needs its error handler not to return: the reason is kept, then control jumps to the
// setjmp in EncodePng.
[[noreturn]] void Fail(png_structp png, png_const_charp message) {
    auto* write = static_cast<PngWrite*>(png_get_error_ptr(png));
    *write->reason = message;
    png_longjmp(png, 1);
}

// Warnings are dropped; they do not stop the encoding.
void Warn(png_structp, png_const_charp) { }

} // namespace

std::vector<uint8_t> EncodePng(
    const BITMAPINFOHEADER& header, const uint8_t* rows, std::string& reason) {
    std::vector<uint8_t> out;
    const int width = header.biWidth;
    // A negative biHeight marks top-down rows; the row count is its magnitude.
    const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    if (header.biBitCount != 24 || width <= 0 || height <= 0) {
        reason = "the picture is not one of 24-bit pixels";
        return out;
    }
    const size_t stride = BitmapStride(width, 24);
    std::vector<png_bytep> rowPointers(static_cast<size_t>(height));
    for (int row = 0; row < height; ++row) {
        // PNG wants the top row first, and a bottom-up bitmap stores it last: with height 3 and
        // positive biHeight, row 0 reads stored row 2 and row 2 reads stored row 0.
        const int stored = header.biHeight > 0 ? height - 1 - row : row;
        // The cast only fits libpng's row type; the rows are only read.
        rowPointers[static_cast<size_t>(row)]
            = const_cast<png_bytep>(rows + static_cast<size_t>(stored) * stride);
    }
    PngWrite write { &out, &reason };
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &write, Fail, Warn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        reason = "there is not enough memory";
        out.clear();
        return out;
    }
    // Every libpng failure after this returns here through Fail, with the reason already set; a
    // partial output is discarded.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return out;
    }
    png_set_write_fn(png, &write, Append, Flush);
    // Snapshots are taken while the camera runs: a quick, light compression.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
        PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The input is B, G, R, so libpng is told to swap each pixel into PNG's R, G, B order.
    png_set_bgr(png);
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace platform::media
