// What recordings and pictures are saved as, chosen in Capture › Formats and kept for the program
// (not for a camera) in a file of its own beside the cameras' kept settings.
#pragma once

#include <optional>
#include <string>

#include "platform/com/cstring.h"

enum class RecordingKind { CameraFrames, H264 };
enum class H264Quality { Good, High, Smallest };
enum class PictureType { Bmp, Png, Jpeg };

struct KeptFormats {
    RecordingKind recording = RecordingKind::CameraFrames;
    H264Quality quality = H264Quality::Good;
    PictureType picture = PictureType::Bmp;
    int jpegQuality = 90; // 1 to 100

    bool operator==(const KeptFormats&) const = default;
};

constexpr int kLowestJpegQuality = 1;
constexpr int kHighestJpegQuality = 100;

// The file's text for `formats`, and the formats a file's text names: a setting that does not read
// keeps its default, a setting Camlark does not know is passed over. Nothing when `text` is not a
// settings file at all.
std::string KeptFormatsText(const KeptFormats& formats);
std::optional<KeptFormats> ParseKeptFormats(const std::string& text);

// The kept formats; the defaults when none are kept or the file cannot be read.
KeptFormats ReadKeptFormats();
// Keeps `formats` for the next run, the file's other lines left as they are; false with the
// sentence to tell in `problem` when they cannot be kept.
bool KeepFormats(const KeptFormats& formats, CString& problem);
