// The bitmap file that a snapshot writes: a 14-byte file header, the frame's 40-byte information
// header, then the frame's pixels.
#pragma once

#include "platform/media/media_types.h"

constexpr DWORD kBitmapHeadersSize = 14 + 40;

// The file header of a bitmap holding `frameBytes` bytes of pixels right behind the headers.
BITMAPFILEHEADER MakeBitmapFileHeader(DWORD frameBytes);

// The information header inside a connected media type's format block, or null when the block is
// missing or too small to be a VIDEOINFOHEADER.
const BITMAPINFOHEADER* FrameInfoHeader(const AM_MEDIA_TYPE& type);
