/*
 * Passes only when three readings of the AVI agree: the header's frame count is at least
 * leastFrames, the probe reads exactly that many frames, and a full decode reports no errors.
 */
#include "tests/support/avi_probe.h"

namespace camlark::test {

::testing::AssertionResult IsFinishedAvi(const std::filesystem::path& file, int leastFrames) {
    int headerFrames = HeaderFrameCount(file);
    int readFrames = ProbeVideo(file).frames;
    // The decode is tried only after the probe read some frames, so a file with none fails without
    // running the decoder.
    bool decodesCleanly = readFrames > 0 && platform::testing::DecodesCleanly(file);
    if (headerFrames >= leastFrames && readFrames == headerFrames && decodesCleanly)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << file << ": the header counts " << headerFrames << " frames (at least " << leastFrames
        << " wanted), ffprobe reads " << readFrames << ", ffmpeg decodes "
        << (decodesCleanly ? "them cleanly" : "them with errors");
}

} // namespace camlark::test
