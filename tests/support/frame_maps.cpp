#include "tests/support/frame_maps.h"

#include <dlfcn.h>

#include <atomic>

#include <gst/video/video.h>

namespace camlark::test {
namespace {

std::atomic<int> bgrxRead { 0 };
std::atomic<int> yuy2Mapped { 0 };

} // namespace

int BgrxFramesRead() {
    return bgrxRead.load();
}

int Yuy2FramesMapped() {
    return yuy2Mapped.load();
}

void ResetFrameMaps() {
    bgrxRead = 0;
    yuy2Mapped = 0;
}

} // namespace camlark::test

// Stands in for GStreamer's own for the whole process (the program exports it, see
// tests/CMakeLists.txt), counts, and hands the call on.
extern "C" gboolean gst_video_frame_map(
    GstVideoFrame* frame, const GstVideoInfo* info, GstBuffer* buffer, GstMapFlags flags) {
    using Map = gboolean (*)(GstVideoFrame*, const GstVideoInfo*, GstBuffer*, GstMapFlags);
    static const auto map = reinterpret_cast<Map>(dlsym(RTLD_NEXT, "gst_video_frame_map"));
    const GstVideoFormat format = GST_VIDEO_INFO_FORMAT(info);
    if (format == GST_VIDEO_FORMAT_BGRx && !(flags & GST_MAP_WRITE))
        ++camlark::test::bgrxRead;
    else if (format == GST_VIDEO_FORMAT_YUY2)
        ++camlark::test::yuy2Mapped;
    return map(frame, info, buffer, flags);
}
