// The two sides of the recording benchmark. Each previews the camera the options give and records
// it for --seconds into an AVI file in --scratch (with --h264, an H.264 MP4 or MKV), and reports
// the figures below. With --sound the take has a 48 kHz stereo sound beside its picture (Camlark: a
// virtual microphone, the desktop's default; bare: audiotestsrc into the same multiplexer); without
// it, none.
#pragma once

#include "bench/support/options.h"

namespace bench {

int RunCamlarkRecording(const Options& options);
int RunBareRecording(const Options& options);

namespace recording_keys {
inline constexpr const char* kSeconds = "record_seconds";
inline constexpr const char* kCpu = "record_cpu_seconds";
// The X server's CPU over the same time, with --x11 (NaN without).
inline constexpr const char* kXServerCpu = "record_x_server_cpu_seconds";
// Frames the camera produced while recording (Camlark: from Capture › Start to Capture › Stop;
// bare: from playing to the end of stream).
inline constexpr const char* kFramesDelivered = "frames_delivered";
inline constexpr const char* kFramesPainted = "frames_painted";
// Notes: the AVI file to count (Camlark: the copy Capture › Stop made) and the take.
inline constexpr const char* kRecordedFile = "recorded_file";
inline constexpr const char* kTake = "take";
// Note, bare side with --h264: the encoder element it found.
inline constexpr const char* kEncoder = "encoder";
// Camlark only: Capture › Stop in all (graph stop, copy, run again).
inline constexpr const char* kStopSeconds = "stop_seconds";
inline constexpr const char* kCopyBytes = "copy_bytes";
} // namespace recording_keys

} // namespace bench
