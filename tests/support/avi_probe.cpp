#include "tests/support/avi_probe.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace camlark::test {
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

namespace {

int Number(const std::string& text) {
    return !text.empty() && text[0] >= '0' && text[0] <= '9' ? std::atoi(text.c_str()) : -1;
}

} // namespace

AviFacts ProbeAvi(const std::filesystem::path& file) {
    std::string quoted = "'" + file.string() + "'";
    AviFacts facts;
    facts.headerFrames = Number(CommandOutput("ffprobe -v error -select_streams v:0 -show_entries "
                                              "stream=nb_frames -of default=nw=1:nk=1 "
        + quoted + " 2>/dev/null"));
    facts.readFrames
        = Number(CommandOutput("ffprobe -v error -count_frames -select_streams v:0 "
                               "-show_entries stream=nb_read_frames -of default=nw=1:nk=1 "
            + quoted + " 2>/dev/null"));
    facts.decodesCleanly = facts.readFrames > 0
        && CommandOutput("ffmpeg -v error -i " + quoted + " -f null - 2>&1").empty();
    return facts;
}

::testing::AssertionResult IsFinishedAvi(const std::filesystem::path& file, int leastFrames) {
    AviFacts facts = ProbeAvi(file);
    if (facts.headerFrames >= leastFrames && facts.readFrames == facts.headerFrames
        && facts.decodesCleanly)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << file << ": the header counts " << facts.headerFrames << " frames (at least "
        << leastFrames << " wanted), ffprobe reads " << facts.readFrames << ", ffmpeg decodes "
        << (facts.decodesCleanly ? "them cleanly" : "them with errors");
}

} // namespace camlark::test
