/*
 * Writes a GStreamer sample's frame out as a bitmap file, and keeps the newest frame an appsink
 * delivers. The sink's callback swaps each new sample into a mutex-guarded slot and releases the
 * one it replaces; Take hands out an extra reference to whatever is held. WriteBitmapFile maps a
 * sample's buffer and builds the two little-endian headers from the caps' width and height and the
 * mapped size. WriteParts then writes both headers and the pixels, either in place or into
 * "<path>.new", which is synced, renamed over the path, and its folder synced.
 */
#include "bench/stills/newest_frame.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace bench {
namespace {

// Low byte first: 0x4D42 is stored as 0x42, then 0x4D.
void Put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Little-endian over four bytes: 54 becomes 36 00 00 00.
void Put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// True only when a single write call takes every byte, so a short write counts as a failure.
bool WriteAll(int fd, const void* data, size_t size) {
    return write(fd, data, size) == static_cast<ssize_t>(size);
}

// Syncs the folder that holds `path`, so that a rename in it lasts: "dir/a.bmp" gives "dir/",
// "a.bmp" gives ".", and "/a.bmp" gives "/".
bool FlushFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool flushed = fsync(fd) == 0;
    close(fd);
    return flushed;
}

// The three writes, into `path` itself or, durably, into a new file renamed over it.
bool WriteParts(const std::string& path, bool durable, const uint8_t* fileHeader,
    const uint8_t* infoHeader, const GstMapInfo& pixels) {
    const std::string written = durable ? path + ".new" : path;
    int fd = open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The && chain stops at the first failed step; the fsync runs only for a durable write.
    bool complete = WriteAll(fd, fileHeader, 14) && WriteAll(fd, infoHeader, 40)
        && WriteAll(fd, pixels.data, pixels.size) && (!durable || fsync(fd) == 0);
    // Close always runs, and a failed close also fails the write.
    complete = close(fd) == 0 && complete;
    if (!durable)
        return complete;
    // The rename happens only after the data is synced, so the path holds either the old file or a
    // whole new one.
    return complete && rename(written.c_str(), path.c_str()) == 0 && FlushFolderOf(path);
}

} // namespace

// No destroy notify is given and `this` is the user data, so this object must outlive the sink's
// callbacks.
NewestFrame::NewestFrame(GstElement* appsink) {
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = OnSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, this, nullptr);
}

NewestFrame::~NewestFrame() {
    std::lock_guard guard(lock_);
    if (newest_)
        gst_sample_unref(newest_);
}

GstFlowReturn NewestFrame::OnSample(GstAppSink* sink, gpointer self) {
    auto* keeper = static_cast<NewestFrame*>(self);
    // The pulled sample comes with a reference of its own, which the slot takes over; a null pull
    // still lets the stream go on.
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    GstSample* previous = nullptr;
    {
        std::lock_guard guard(keeper->lock_);
        previous = keeper->newest_;
        keeper->newest_ = sample;
    }
    // Released outside the lock, so the lock covers only the pointer swap.
    if (previous)
        gst_sample_unref(previous);
    return GST_FLOW_OK;
}

GstSample* NewestFrame::Take() const {
    std::lock_guard guard(lock_);
    // The extra reference keeps the sample valid for the caller even after OnSample replaces it.
    return newest_ ? gst_sample_ref(newest_) : nullptr;
}

bool WriteBitmapFile(const char* path, GstSample* sample, bool durable) {
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstStructure* format = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
    int width = 0;
    int height = 0;
    // A field missing from the caps leaves the width or height at 0.
    gst_structure_get_int(format, "width", &width);
    gst_structure_get_int(format, "height", &height);
    GstMapInfo pixels;
    if (!buffer || !gst_buffer_map(buffer, &pixels, GST_MAP_READ))
        return false;
    uint8_t fileHeader[14] = {};
    uint8_t infoHeader[40] = {};
    auto frameBytes = static_cast<uint32_t>(pixels.size);
    Put16(fileHeader, 0x4D42);
    // The file size is the pixels plus the 54 header bytes: a 1920x1080 frame of 6,220,800 bytes
    // gives 6,220,854.
    Put32(fileHeader + 2, frameBytes + 54);
    // The pixels start right after the 14 + 40 header bytes.
    Put32(fileHeader + 10, 54);
    Put32(infoHeader, 40);
    Put32(infoHeader + 4, static_cast<uint32_t>(width));
    Put32(infoHeader + 8, static_cast<uint32_t>(height));
    // One plane and 24 bits per pixel; the compression field is left at 0.
    Put16(infoHeader + 12, 1);
    Put16(infoHeader + 14, 24);
    Put32(infoHeader + 20, frameBytes);
    bool complete = WriteParts(path, durable, fileHeader, infoHeader, pixels);
    // Unmapped whether or not the writes succeeded.
    gst_buffer_unmap(buffer, &pixels);
    return complete;
}

} // namespace bench
