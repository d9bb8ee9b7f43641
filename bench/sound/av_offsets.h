// How far a take's sound is from its picture: the camera flashes white and the microphone clicks
// at the start of each second, and each flash is matched with the nearest click.
#pragma once

#include <string>

namespace bench {

struct AvOffsets {
    int flashes = 0; // the flashes found in the picture
    double first = 0; // of the first flash, in seconds (the click's time less the flash's)
    double last = 0; // of the last flash
    double lastAt = 0; // when the last flash comes in the take, in seconds
};

// Decodes `file` (its picture at `fps`) with ffmpeg and measures its offsets.
AvOffsets MeasureAvOffsets(const std::string& file, int fps);

} // namespace bench
