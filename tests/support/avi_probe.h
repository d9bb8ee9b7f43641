// What readers we did not write make of an AVI file.
#pragma once

#include <filesystem>

namespace camlark::test {

struct AviFacts {
    int headerFrames = -1; // the frame count of the AVI header, as ffprobe reads it without a scan
    int readFrames = -1; // the frames ffprobe finds when it reads the whole file
    bool decodesCleanly = false; // ffmpeg decodes every frame without a word on its errors
};

AviFacts ProbeAvi(const std::filesystem::path& file);

} // namespace camlark::test
