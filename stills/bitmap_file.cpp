/*
 * Makes the pieces for writing a captured frame as a bitmap file: a file header sized for the
 * frame plus both headers, and the frame's info header.
 */
#include "stills/bitmap_file.h"

#include <cstddef>

BITMAPFILEHEADER MakeBitmapFileHeader(DWORD frameBytes) {
    BITMAPFILEHEADER header {};
    header.bfType = 0x4D42;
    header.bfSize = frameBytes + kBitmapHeadersSize;
    header.bfOffBits = kBitmapHeadersSize;
    return header;
}

const BITMAPINFOHEADER* FrameInfoHeader(const AM_MEDIA_TYPE& type) {
    // A missing or short format block gives null rather than reading past the block.
    if (!type.pbFormat || type.cbFormat < sizeof(VIDEOINFOHEADER))
        return nullptr;
    return reinterpret_cast<const BITMAPINFOHEADER*>(
        type.pbFormat + offsetof(VIDEOINFOHEADER, bmiHeader));
}
