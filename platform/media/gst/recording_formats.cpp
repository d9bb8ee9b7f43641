#include "platform/media/gst/recording_formats.h"

#include <array>

#include "platform/media/guids.h"

namespace platform::media::gst {
namespace {

// The OpenDML index keeps recordings past 1 GB and 4 GB readable.
void ConfigureAvi(GstElement* mux) {
    g_object_set(mux, "bigfile", TRUE, nullptr);
}

// A cluster a second at most: a take cut off by a crash keeps all but its last second, and the
// header is written before the first frame, so the file reads without its index.
void ConfigureMatroska(GstElement* mux) {
    g_object_set(mux, "max-cluster-duration", G_GINT64_CONSTANT(1000000000), "min-cluster-duration",
        G_GINT64_CONSTANT(500000000), nullptr);
}

const std::array kFormats {
    RecordingFormat {
        &MEDIASUBTYPE_Avi, u"AVI Mux", "avimux", "video_%u", 16, 32, 16 * 1024, ConfigureAvi },
    RecordingFormat { &MEDIASUBTYPE_Matroska, u"Matroska Mux", "matroskamux", "video_%u", 16, 16,
        64 * 1024, ConfigureMatroska },
};

} // namespace

const RecordingFormat* FindRecordingFormat(const GUID& subtype) {
    for (const RecordingFormat& format : kFormats) {
        if (*format.subtype == subtype)
            return &format;
    }
    return nullptr;
}

} // namespace platform::media::gst
