// The file Camlark keeps its settings in: where it lives, reading it, writing it whole without
// ever leaving half a file, and setting a damaged one aside.
#pragma once

#include <string>

namespace platform::system {

// $XDG_CONFIG_HOME/camlark/<name> when that variable holds an absolute path, else
// $HOME/.config/camlark/<name>; empty when neither is known.
std::string SettingsFilePath(const std::string& name);

enum class SettingsRead { Missing, Read, Unreadable };
// Reads the whole file at `path` into `text`. Unreadable: it exists but cannot be read, is not a
// regular file, or is larger than a settings file grows (1 MiB).
SettingsRead ReadSettingsFile(const std::string& path, std::string& text);

// Writes `text` as the whole file at `path`: a new file beside it, moved over it once complete.
// Makes the file's folder (mode 0700) when it is missing. False when any of that fails.
bool WriteSettingsFile(const std::string& path, const std::string& text);

// Renames the file at `path` to `path`.damaged (or .damaged-2, -3...) and returns the new path;
// empty when it cannot.
std::string SetSettingsFileAside(const std::string& path);

} // namespace platform::system
