/*
 * Runs ffprobe through a shell pipe and parses its key=value lines into the first video stream's
 * codec, size and decoded frame count. Output gathers a command's whole stdout, and ProbeVideo
 * builds the command and reads each line it returns.
 */
#include "bench/recording/probe.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace bench {
namespace {

// Reads the pipe in 512-byte chunks until fread returns 0; if popen fails the result is empty.
std::string Output(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char chunk[512];
    while (size_t got = fread(chunk, 1, sizeof chunk, pipe))
        output.append(chunk, got);
    pclose(pipe);
    return output;
}

} // namespace

ProbedVideo ProbeVideo(const std::string& path) {
    // -count_frames makes ffprobe decode the stream, so nb_read_frames is a counted total; its
    // stderr is discarded.
    std::istringstream fields(Output("ffprobe -v error -count_frames -select_streams v:0 "
                                     "-show_entries stream=codec_name,width,height,nb_read_frames "
                                     "-of default=nw=1 '"
        + path + "' 2>/dev/null"));
    // Any field ffprobe does not print keeps its default, so an unreadable file leaves frames at
    // -1.
    ProbedVideo video;
    for (std::string line; std::getline(fields, line);) {
        // Only the first '=' splits a line, and lines without one are skipped.
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        if (key == "codec_name")
            video.codec = value;
        else if (key == "width")
            video.width = std::atoi(value.c_str());
        else if (key == "height")
            video.height = std::atoi(value.c_str());
        else if (key == "nb_read_frames")
            video.frames = std::atol(value.c_str());
    }
    return video;
}

} // namespace bench
