// What Camlark keeps of each camera between runs: the mode chosen in Device › Format and the
// controls changed in Device › Settings, in one
// human-readable file (one section a camera, named by the camera's key), applied when that camera
// is next opened.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/com/cstring.h"
#include "platform/media/media_types.h"

class CKeptSettingsLines;

// A mode as the file keeps it: "MJPG 1920x1080 30" (the format's V4L2 name: YUYV, MJPG, NV12...;
// the names of older files, YUY2, I420 and RGB24, read as YUYV, YU12 and BGR3).
struct KeptMode {
    std::string format;
    int width = 0;
    int height = 0;
    double fps = 0;
};

// "MJPG 1920x1080 30"; nothing for a type without a video format block.
std::optional<KeptMode> KeptModeOf(const AM_MEDIA_TYPE& type);
std::string KeptModeText(const KeptMode& mode);
std::optional<KeptMode> ParseKeptMode(const std::string& text);
// Whether `type` is the mode `mode` names (the rate within a five-hundredth).
bool IsKeptMode(const AM_MEDIA_TYPE& type, const KeptMode& mode);

// The cameras' sections; nothing when `text` is not such a file (a line that is neither blank, a
// #-comment, a [key] or ["quoted key"] section nor a name = value of one, or a mode that does not
// read).
std::optional<std::map<std::string, KeptMode>> ParseKeptSettings(const std::string& text);
std::string KeptSettingsText(const std::map<std::string, KeptMode>& modes);

// The controls changed from their defaults, by the driver's id: "control 0x00980900 = 40".
using KeptControls = std::map<LONG, LONG>;
// The cameras' kept controls; nothing when a control line does not read.
std::optional<std::map<std::string, KeptControls>> ParseKeptControls(const std::string& text);
std::string KeptSettingsText(const std::map<std::string, KeptMode>& modes,
    const std::map<std::string, KeptControls>& controls);

// The cameras whose preview is mirrored ("mirror = yes", after the mode); nothing when a mirror
// line is neither yes nor no.
std::optional<std::map<std::string, bool>> ParseKeptMirrors(const std::string& text);
std::string KeptSettingsText(const std::map<std::string, KeptMode>& modes,
    const std::map<std::string, KeptControls>& controls,
    const std::map<std::string, bool>& mirrors);

// The file is read when the main dialog is made and read again at each save, under the lock of
// its folder: a save changes only the settings this program changed since its last save, in their
// places, and keeps every other line (another Camlark's cameras, the user's comments and edits).
class CKeptSettings {
public:
    // The process's settings.
    static CKeptSettings& Get();
    // Reads the file again (the main dialog does when it is made); a damaged file is set aside.
    void Load();

    // A sentence to tell the user once, with the file's path and the reason: the file could not be
    // read (it was set aside, or could not be and is left alone), or the settings could not be
    // kept; empty when there is nothing to tell. Taking it clears it.
    CString TakeProblem();
    // The mode kept for the camera; null when none. Valid until the next Load or Save.
    const KeptMode* ModeOf(const CString& cameraKey) const;
    // Keeps `mode` for the camera (false for an empty key); Save writes it.
    bool KeepMode(const CString& cameraKey, const KeptMode& mode);
    // The controls kept for the camera; null when none. Valid until the next Load or Save.
    const KeptControls* ControlsOf(const CString& cameraKey) const;
    // Keeps control `id` at `value`, or forgets it when that is its default (false for an empty
    // key); Save writes it.
    bool KeepControl(const CString& cameraKey, LONG id, LONG value, LONG defaultValue);
    // Whether the camera's preview is mirrored (View › Mirror).
    bool MirrorOf(const CString& cameraKey) const;
    // Keeps the mirror for the camera (false for an empty key); Save writes it.
    bool KeepMirror(const CString& cameraKey, bool mirror);
    // The microphone chosen for the camera in Device › Audio: its identity, or "none" for no
    // sound; nothing when none was chosen.
    std::optional<std::string> MicrophoneOf(const CString& cameraKey) const;
    // Keeps the microphone for the camera (false for an empty key or identity); Save writes it.
    bool KeepMicrophone(const CString& cameraKey, const std::string& microphone);
    // Writes this program's changes into the file; false, with a problem to tell, when they cannot
    // be kept.
    bool Save();

private:
    CKeptSettings() = default;
    // The file's lines, with the folder's lock held; a damaged file is set aside (`setAside`) and
    // a new one begun, or, when it cannot be, nothing.
    std::optional<CKeptSettingsLines> ReadFile(bool& setAside);
    void Take(const CKeptSettingsLines& lines);
    void ApplyChanges(CKeptSettingsLines& lines) const;
    // Every setting known counts as changed: the file they were in was set aside.
    void ChangeAll();
    void Tell(const CString& problem);

    // Device › Format saves off the window thread, while the panel's timer may save on it.
    std::mutex m_lock;
    std::string m_path;
    std::map<std::string, KeptMode> m_modes;
    std::map<std::string, KeptControls> m_controls;
    std::map<std::string, bool> m_mirrors;
    std::map<std::string, std::string> m_microphones;
    // The settings changed since the last save: the camera's key and the setting's name.
    std::set<std::pair<std::string, std::string>> m_changed;
    CString m_problem;
    std::set<std::u16string> m_told;
};

// Forgets every control kept for the camera; Save writes it.
void ForgetKeptControls(CKeptSettings& kept, const CString& cameraKey);
