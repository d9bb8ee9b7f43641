#include "platform/testing/avi_probe.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace platform::testing {
namespace {

// `file` for the shell, in single quotes; a quote in the name is closed, escaped and reopened.
std::string Quoted(const std::filesystem::path& file) {
    std::string quoted = "'";
    for (char c : file.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// `program` (ffprobe or ffmpeg) with `arguments`. It runs without what this process may have
// preloaded (the V4L2 emulator, a sanitizer's runtime), which are not the reader's.
std::string Reader(const std::string& program, const std::string& arguments) {
    return "env -u LD_PRELOAD " + program + " -v error " + arguments;
}

// What ffprobe prints of `file`'s first video stream for `arguments`; its errors are dropped.
std::string ProbeOutput(const std::filesystem::path& file, const std::string& arguments) {
    return CommandOutput(Reader("ffprobe", "-select_streams v:0 " + arguments + " " + Quoted(file))
        + " 2>/dev/null");
}

// The count `text` begins with; -1 when it begins with no digit ("N/A", nothing).
int Count(const std::string& text) {
    return !text.empty() && text[0] >= '0' && text[0] <= '9' ? std::atoi(text.c_str()) : -1;
}

void Take(ProbedVideo& video, const std::string& key, const std::string& value) {
    if (key == "codec_name")
        video.codec = value;
    else if (key == "pix_fmt")
        video.pixelFormat = value;
    else if (key == "width")
        video.width = std::atoi(value.c_str());
    else if (key == "height")
        video.height = std::atoi(value.c_str());
    else if (key == "nb_read_frames")
        video.frames = Count(value);
}

} // namespace

ProbedVideo ProbeVideo(const std::filesystem::path& file) {
    std::istringstream lines(ProbeOutput(file,
        "-count_frames -show_entries stream=codec_name,pix_fmt,width,height,nb_read_frames "
        "-of default=nw=1"));
    ProbedVideo video;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            Take(video, line.substr(0, equals), line.substr(equals + 1));
    }
    return video;
}

int HeaderFrameCount(const std::filesystem::path& file) {
    return Count(ProbeOutput(file, "-show_entries stream=nb_frames -of default=nw=1:nk=1"));
}

bool DecodesCleanly(const std::filesystem::path& file) {
    return CommandOutput(Reader("ffmpeg", "-i " + Quoted(file) + " -f null - 2>&1")).empty();
}

std::string CommandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char chunk[512];
    while (size_t read = fread(chunk, 1, sizeof chunk, pipe))
        output.append(chunk, read);
    pclose(pipe);
    return output;
}

} // namespace platform::testing
