/*
 * Keeps one process-wide probe pointer; the release store and acquire load show readers on any
 * thread a fully built probe.
 */
#include "platform/media/frame_probe.h"

#include <atomic>

namespace platform::media {
namespace {

std::atomic<FrameProbe*> installed { nullptr };

} // namespace

void InstallFrameProbe(FrameProbe* probe) {
    installed.store(probe, std::memory_order_release);
}

FrameProbe* InstalledFrameProbe() {
    return installed.load(std::memory_order_acquire);
}

} // namespace platform::media
