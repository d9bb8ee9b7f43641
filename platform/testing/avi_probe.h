// What readers we did not write (ffprobe and ffmpeg) make of an AVI file, for the tests and the
// benchmarks that check the files Camlark records.
#pragma once

#include "platform/testing/seam_only.h"

#include <filesystem>
#include <string>

namespace platform::testing {

// What ffprobe reads of a file's first video stream.
struct ProbedVideo {
    std::string codec; // "codec_name": "rawvideo", "mjpeg"; empty when ffprobe cannot read the file
    std::string pixelFormat; // "pix_fmt": "yuyv422", "bgr24"
    int width = 0;
    int height = 0;
    int frames = -1; // the frames ffprobe finds reading the whole file; -1 when it finds no count
};

// Reads `file`'s first video stream with ffprobe, decoding every frame to count them. All is
// left as it is in ProbedVideo when ffprobe cannot read the file.
ProbedVideo ProbeVideo(const std::filesystem::path& file);

// The frame count `file`'s AVI header gives, as ffprobe reads it without scanning the file; -1
// when it reads none.
int HeaderFrameCount(const std::filesystem::path& file);

// Whether ffmpeg decodes every frame of `file` without a word on an error.
bool DecodesCleanly(const std::filesystem::path& file);

// What `command`, run by the shell, prints on its standard output; empty when it cannot be run.
std::string CommandOutput(const std::string& command);

} // namespace platform::testing
