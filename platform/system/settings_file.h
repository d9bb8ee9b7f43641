// The file Camlark keeps its settings in: where it lives, reading it, writing it whole without
// ever leaving half a file, setting a damaged one aside, and the lock under which one program at a
// time reads, changes and writes it.
#pragma once

#include <string>

namespace platform::system {

// $XDG_CONFIG_HOME/camlark/<name> when that variable holds an absolute path, else
// $HOME/.config/camlark/<name>; empty when neither is known.
std::string SettingsFilePath(const std::string& name);

enum class SettingsRead { Missing, Read, Unreadable };
// Reads the whole file at `path` into `text`. Missing: neither it nor its folder is there (a file
// in the folder's place counts as none). Unreadable: it exists but cannot be read, is not a
// regular file, or is larger than a settings file grows (1 MiB).
SettingsRead ReadSettingsFile(const std::string& path, std::string& text);

// Writes `text` as the whole file at `path`: a new file beside it, moved over it once complete.
// Makes the file's folder (mode 0700) when it is missing. False when any of that fails, with
// Linux's error number in `errorNumber`.
bool WriteSettingsFile(const std::string& path, const std::string& text, int& errorNumber);
bool WriteSettingsFile(const std::string& path, const std::string& text);

// Renames the file at `path` to `path`.damaged (or .damaged-2 ... -99, or, when all of those are
// taken, .damaged-YYYYMMDD-HHMMSS from the local time), never over another file, and returns the
// new path; empty when it cannot, with Linux's error number in `errorNumber`.
std::string SetSettingsFileAside(const std::string& path, int& errorNumber);
std::string SetSettingsFileAside(const std::string& path);

// The lock (flock) on the folder of a settings file. The file itself is replaced at each write, so
// a lock on it would be lost with it; the folder stays.
class SettingsFolderLock {
public:
    // Takes the lock on the folder of `path`, making the folder first (mode 0700) when
    // `makeFolder`. Another program holds it only while it reads and writes the file; one that
    // holds it longer than a few seconds is not waited for.
    SettingsFolderLock(const std::string& path, bool makeFolder);
    ~SettingsFolderLock();
    SettingsFolderLock(const SettingsFolderLock&) = delete;
    SettingsFolderLock& operator=(const SettingsFolderLock&) = delete;

    bool IsHeld() const { return errorNumber_ == 0; }
    // Why the lock is not held: Linux's error number; EWOULDBLOCK when another program held it too
    // long.
    int errorNumber() const { return errorNumber_; }

private:
    int folder_ = -1;
    int errorNumber_ = 0;
};

} // namespace platform::system
