// The bare side's frame keeper: an appsink whose newest frame is kept (a reference, not a copy)
// for whoever asks, the way a grabber keeps the newest frame for snapshots.
#pragma once

#include <gst/app/gstappsink.h>

#include <mutex>

namespace bench {

class NewestFrame {
public:
    explicit NewestFrame(GstElement* appsink);
    ~NewestFrame();
    NewestFrame(const NewestFrame&) = delete;
    NewestFrame& operator=(const NewestFrame&) = delete;

    // A reference to the newest frame, which the caller unrefs; null before the first frame.
    GstSample* Take() const;

private:
    static GstFlowReturn OnSample(GstAppSink* sink, gpointer self);

    mutable std::mutex lock_;
    GstSample* newest_ = nullptr;
};

// Writes `sample`'s frame as a bitmap file: the 14-byte file header, the 40-byte information header
// and the rows as they are (bottom-up 24-bit BGR), in three writes. False when a part did not go.
// `durable`: written beside `path`, flushed to the disk and renamed over it, and the folder
// flushed, so that a crash leaves the old file or the new one whole; otherwise written over `path`
// in place.
bool WriteBitmapFile(const char* path, GstSample* sample, bool durable);

} // namespace bench
