// How alike two pictures or two videos are, as ffmpeg's ssim filter measures it.
#pragma once

#include <filesystem>
#include <string>

#include "platform/testing/avi_probe.h"

namespace camlark::test {

// The mean SSIM (0 to 1, 1 for the same pictures) over the frames of `a` against those of `b`,
// `extra` given to ffmpeg before the second input; -1 when ffmpeg cannot compare them.
inline double Ssim(
    const std::filesystem::path& a, const std::filesystem::path& b, const std::string& extra = "") {
    const std::string said
        = platform::testing::CommandOutput("ffmpeg -v info -nostats -i '" + a.string() + "' "
            + extra + " -i '" + b.string() + "' -lavfi ssim=shortest=1 -f null - 2>&1");
    const size_t all = said.rfind("All:");
    return all == std::string::npos ? -1 : std::stod(said.substr(all + 4));
}

} // namespace camlark::test
