// The tests' assertions on what readers we did not write make of an AVI file; the readers
// themselves are platform/testing/avi_probe.h, which the benchmarks share.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testing/avi_probe.h"

namespace camlark::test {

using platform::testing::CommandOutput;
using platform::testing::HeaderFrameCount;
using platform::testing::ProbedVideo;
using platform::testing::ProbeVideo;

// Whether `file` is a finished AVI: its header counts at least `leastFrames` frames, every one of
// them is there, and ffmpeg decodes them all without an error.
::testing::AssertionResult IsFinishedAvi(const std::filesystem::path& file, int leastFrames);

} // namespace camlark::test
