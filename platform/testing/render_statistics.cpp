/*
 * Counts what the process's renderers show, through one StatisticsProbe that the first call of any
 * function here installs into the media seam. Arrived and Painted update the shared
 * RenderStatistics under one mutex. Read copies those figures and Reset zeroes them under the same
 * lock. Pixel reading stays on until CountFramesOnly turns it off, and that flag is atomic, so
 * Painted can check it before taking the lock.
 */
#include "platform/testing/render_statistics.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>

#include "platform/media/frame_probe.h"
#include "platform/system/process_clock.h"

namespace platform::testing {
namespace {

using platform::media::PaintedPicture;

class StatisticsProbe final : public platform::media::FrameProbe {
public:
    void Arrived(bool replacedUnpainted) override {
        std::lock_guard guard(lock_);
        ++statistics_.framesArrived;
        if (replacedUnpainted)
            ++statistics_.framesReplaced;
    }
    bool WantsPixels() const override { return wantsPixels_.load(std::memory_order_relaxed); }
    void Painted(double ageMs, const PaintedPicture* picture) override {
        const double now = platform::system::SecondsSinceProcessStart();
        // The colour is read before the lock is taken, so the pixel work does not hold it. With no
        // picture, or with pixels left out, -1 is stored, which overwrites any earlier colour.
        const long centre = picture && WantsPixels()
            ? CentreColourOf(picture->pixels, picture->width, picture->height, picture->stride)
            : -1;
        std::lock_guard guard(lock_);
        // The first paint after process start or after the last Reset sets firstPaintSeconds.
        if (statistics_.framesPainted == 0)
            statistics_.firstPaintSeconds = now;
        ++statistics_.framesPainted;
        latencySumMs_ += ageMs;
        // The mean is worked out again from the running sum on each paint: ages of 10 and 20 ms
        // give 30 / 2 = 15.
        statistics_.meanLatencyMs = latencySumMs_ / static_cast<double>(statistics_.framesPainted);
        statistics_.maxLatencyMs = std::max(statistics_.maxLatencyMs, ageMs);
        statistics_.centreColour = centre;
    }

    RenderStatistics Read() {
        std::lock_guard guard(lock_);
        return statistics_;
    }
    void Reset() {
        std::lock_guard guard(lock_);
        statistics_ = {};
        latencySumMs_ = 0;
    }
    void LeavePixels() { wantsPixels_ = false; }

private:
    std::mutex lock_;
    RenderStatistics statistics_;
    double latencySumMs_ = 0;
    std::atomic<bool> wantsPixels_ { true };
};

// The seam's probe, installed once at its first use and never taken away.
StatisticsProbe& Probe() {
    // The function-local static is built once and never deleted, so the pointer the seam holds
    // stays valid until the process ends.
    static StatisticsProbe* probe = [] {
        auto* made = new StatisticsProbe();
        platform::media::InstallFrameProbe(made);
        return made;
    }();
    return *probe;
}

} // namespace

RenderStatistics GetRenderStatistics() {
    return Probe().Read();
}

void ResetRenderStatistics() {
    Probe().Reset();
}

void CountFramesOnly() {
    Probe().LeavePixels();
}

long CentreColourOf(const unsigned char* pixels, int width, int height, int stride) {
    // The pointer goes to row height/2 at stride bytes per row, then to column width/2 at 4 bytes
    // per pixel. For a 4x2 picture with stride 16, the offset is 1*16 + 2*4 = 24.
    const unsigned char* pixel = pixels + static_cast<ptrdiff_t>(height / 2) * stride
        + static_cast<ptrdiff_t>(width / 2) * 4;
    // Byte 2 (red) becomes the high byte: B=0x10, G=0x20, R=0x30 give 0x302010.
    return (long(pixel[2]) << 16) | (long(pixel[1]) << 8) | long(pixel[0]);
}

} // namespace platform::testing
