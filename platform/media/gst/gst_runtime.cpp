/*
 * Starts GStreamer and registers the YUV-to-BGRx element once per process, then returns that same
 * answer on every later call without retrying.
 */
#include "platform/media/gst/gst_runtime.h"

#include "platform/media/gst/yuv_to_bgrx.h"

#include <gst/gst.h>

#include <cstdio>
#include <mutex>

namespace platform::media::gst {

bool EnsureGstreamer() {
    static std::once_flag started;
    static bool ready = false;
    std::call_once(started, [] {
        GError* error = nullptr;
        // The conversion element is registered only when gst_init_check succeeded, because &&
        // stops at the first false.
        ready = gst_init_check(nullptr, nullptr, &error) && RegisterYuvToBgrx();
        if (!ready) {
            std::fprintf(
                stderr, "camlark: GStreamer cannot start: %s\n", error ? error->message : "?");
            g_clear_error(&error);
        }
    });
    return ready;
}

} // namespace platform::media::gst
