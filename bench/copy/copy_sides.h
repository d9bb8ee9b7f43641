// The copy benchmark's Camlark side: a recording whose take is grown to --megabytes, then
// Capture › Stop saving it into --target-folder, with the window's paints watched throughout.
#pragma once

#include "bench/support/options.h"

namespace bench {

int RunCamlarkCopy(const Options& options);

namespace copy_keys {
// From the Stop command to its return, when the menu is usable again.
inline constexpr const char* kStopSeconds = "stop_seconds";
// The longest time between two paints of the main window while Stop ran.
inline constexpr const char* kLongestPauseMs = "longest_paint_pause_ms";
inline constexpr const char* kPaintsDuringStop = "paints_during_stop";
inline constexpr const char* kTakeBytes = "take_bytes";
// Notes: the saved file.
inline constexpr const char* kSavedFile = "saved_file";
} // namespace copy_keys

} // namespace bench
