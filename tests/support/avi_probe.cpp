#include "tests/support/avi_probe.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace camlark::test {
namespace {

std::string Output(const std::string& command) {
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

int Number(const std::string& text) {
    return !text.empty() && text[0] >= '0' && text[0] <= '9' ? std::atoi(text.c_str()) : -1;
}

} // namespace

AviFacts ProbeAvi(const std::filesystem::path& file) {
    std::string quoted = "'" + file.string() + "'";
    AviFacts facts;
    facts.headerFrames = Number(Output("ffprobe -v error -select_streams v:0 -show_entries "
                                       "stream=nb_frames -of default=nw=1:nk=1 "
        + quoted + " 2>/dev/null"));
    facts.readFrames = Number(Output("ffprobe -v error -count_frames -select_streams v:0 "
                                     "-show_entries stream=nb_read_frames -of default=nw=1:nk=1 "
        + quoted + " 2>/dev/null"));
    facts.decodesCleanly = facts.readFrames > 0
        && Output("ffmpeg -v error -i " + quoted + " -f null - 2>&1").empty();
    return facts;
}

} // namespace camlark::test
