/*
 * Decodes a take twice with ffmpeg. The picture is scaled to one gray pixel per frame, and its
 * bright frames give the flash times. The sound is mixed to mono 16-bit little-endian samples, and
 * their loud onsets give the click times. MeasureAvOffsets pairs the first and the last flash each
 * with its nearest click and reports the click's time less the flash's.
 */
#include "bench/sound/av_offsets.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/testing/avi_probe.h"

namespace bench {
namespace {

using platform::testing::CommandOutput;

// The times of the frames whose mean brightness is that of a flash.
std::vector<double> Flashes(const std::string& file, int fps) {
    const std::string brightness = CommandOutput("ffmpeg -v error -i '" + file
        + "' -map 0:v -vf scale=1:1,format=gray -f rawvideo - 2>/dev/null");
    std::vector<double> flashes;
    // Each byte is one frame's only pixel, so a byte's index over fps is its time: byte 45 at 30
    // fps is 1.5 s. Every bright frame is kept, so a flash lasting several frames adds several
    // times.
    for (size_t frame = 0; frame < brightness.size(); ++frame) {
        if (uint8_t(brightness[frame]) > 128)
            flashes.push_back(double(frame) / fps);
    }
    return flashes;
}

// The times the clicks start at: loud samples half a second or more after the last click.
std::vector<double> Clicks(const std::string& file, int rate) {
    const std::string samples = CommandOutput("ffmpeg -v error -i '" + file
        + "' -map 0:a -ac 1 -f s16le -acodec pcm_s16le - 2>/dev/null");
    std::vector<double> clicks;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        // Two bytes make one sample, low byte first, so sample i/2 over rate is its time.
        const int16_t value = int16_t(uint8_t(samples[i]) | (uint8_t(samples[i + 1]) << 8));
        const double at = double(i / 2) / rate;
        // A loud sample within half a second of the last kept click's start belongs to that click,
        // so only onsets are kept.
        if (std::abs(value) > 2000 && (clicks.empty() || at - clicks.back() > 0.5))
            clicks.push_back(at);
    }
    return clicks;
}

double OffsetOf(double flash, const std::vector<double>& clicks) {
    // clicks must not be empty; MeasureAvOffsets checks this before calling.
    double nearest = clicks.front();
    for (double click : clicks) {
        if (std::abs(click - flash) < std::abs(nearest - flash))
            nearest = click;
    }
    return nearest - flash;
}

} // namespace

AvOffsets MeasureAvOffsets(const std::string& file, int fps) {
    const std::vector<double> flashes = Flashes(file, fps);
    // Click times assume 48000 samples per second, whatever the file holds.
    const std::vector<double> clicks = Clicks(file, 48000);
    AvOffsets offsets;
    offsets.flashes = int(flashes.size());
    // With no flash or no click, first, last and lastAt stay 0 and only flashes carries a count.
    if (flashes.empty() || clicks.empty())
        return offsets;
    offsets.first = OffsetOf(flashes.front(), clicks);
    offsets.last = OffsetOf(flashes.back(), clicks);
    offsets.lastAt = flashes.back();
    return offsets;
}

} // namespace bench
