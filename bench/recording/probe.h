// What ffprobe reads in an AVI file: the video stream's frames, counted by decoding them.
#pragma once

#include <string>

namespace bench {

struct ProbedVideo {
    std::string codec;
    int width = 0;
    int height = 0;
    long frames = -1; // -1 when ffprobe could not read the file
};

ProbedVideo ProbeVideo(const std::string& path);

} // namespace bench
