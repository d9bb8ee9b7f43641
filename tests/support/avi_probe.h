// What readers we did not write make of an AVI file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace camlark::test {

struct AviFacts {
    int headerFrames = -1; // the frame count of the AVI header, as ffprobe reads it without a scan
    int readFrames = -1; // the frames ffprobe finds when it reads the whole file
    bool decodesCleanly = false; // ffmpeg decodes every frame without a word on its errors
};

AviFacts ProbeAvi(const std::filesystem::path& file);

// Whether `file` is a finished AVI: its header counts at least `leastFrames` frames, every one of
// them is there, and ffmpeg decodes them all without an error.
::testing::AssertionResult IsFinishedAvi(const std::filesystem::path& file, int leastFrames);

// What `command` prints on its standard output.
std::string CommandOutput(const std::string& command);

} // namespace camlark::test
