// The files Qt keeps for itself: its runtime files and its settings, which hold the save dialog's
// history. Where the environment names no usable folder for them, Qt falls back to the file
// system's root.
#pragma once

namespace platform::window {

// Keeps Qt's files in the user's own folders, or unwritten: the runtime files in
// $XDG_RUNTIME_DIR, else the user's /run/user folder, else /tmp/runtime-<user> (Qt's own fallback
// when it cannot read $TMPDIR, which is left as it is for the program's own use); the settings in
// the user's configuration folder when that exists, and nowhere otherwise. Called before the
// QApplication is made.
void KeepToolkitFilesInTheirPlace();

} // namespace platform::window
