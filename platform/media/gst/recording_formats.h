// The file formats a recording can be written in: for each, the subtype the application asks for,
// the multiplexer element that writes it and what that element adds to the file around the frames.
// A new format is one entry here.
#pragma once

#include <cstdint>

#include "platform/com/guid.h"

#include <gst/gst.h>

namespace platform::media::gst {

struct RecordingFormat {
    const GUID* subtype; // what SetOutputFileName is asked for
    const char16_t* filterName; // the multiplexer's name in the graph
    const char* element; // the GStreamer multiplexer
    const char* videoInput; // its request pad template for a video stream
    // What the element adds to the file for each frame besides its data (chunk header, padding),
    // what each frame adds to the index written at the end, and the room kept for the headers,
    // the index's own headers and what the file system rounds up.
    uint64_t bytesAroundFrame;
    uint64_t indexBytesPerFrame;
    uint64_t reservedBytes;
    // Sets the element's properties for a recording of any length.
    void (*configure)(GstElement* element);
};

// The format written for `subtype`, or null for one no multiplexer writes.
const RecordingFormat* FindRecordingFormat(const GUID& subtype);

} // namespace platform::media::gst
