// What Camlark keeps of each camera between runs: the mode chosen in Device › Format and the
// controls changed in Device › Settings, in one
// human-readable file (one section a camera, named by the camera's key), applied when that camera
// is next opened.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/com/cstring.h"
#include "platform/media/media_types.h"

// A mode as the file keeps it: "MJPG 1920x1080 30" (the format's four characters, or RGB24).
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
// #-comment, a [key] section nor a name = value of one, or a mode that does not read).
std::optional<std::map<std::string, KeptMode>> ParseKeptSettings(const std::string& text);
std::string KeptSettingsText(const std::map<std::string, KeptMode>& modes);

// The controls changed from their defaults, by the driver's id: "control 0x00980900 = 40".
using KeptControls = std::map<LONG, LONG>;
// The cameras' kept controls; nothing when a control line does not read.
std::optional<std::map<std::string, KeptControls>> ParseKeptControls(const std::string& text);
std::string KeptSettingsText(const std::map<std::string, KeptMode>& modes,
    const std::map<std::string, KeptControls>& controls);

// The cameras whose preview is mirrored ("mirror = yes"); nothing when a mirror line does not read.
std::optional<std::map<std::string, bool>> ParseKeptMirrors(const std::string& text);
std::string KeptSettingsText(const std::map<std::string, KeptMode>& modes,
    const std::map<std::string, KeptControls>& controls,
    const std::map<std::string, bool>& mirrors);

class CKeptSettings {
public:
    // The process's settings.
    static CKeptSettings& Get();
    // Reads the file again (the main dialog does when it is made); a damaged file is set aside.
    void Load();

    // The file's path, and a sentence to tell the user once when it could not be read (it was set
    // aside); empty when there is nothing to tell. Taking it clears it.
    CString TakeProblem();
    const KeptMode* ModeOf(const CString& cameraKey) const;
    // Keeps `mode` for the camera (false for a key the file cannot hold); Save writes it.
    bool KeepMode(const CString& cameraKey, const KeptMode& mode);
    // The controls kept for the camera; null when none.
    const KeptControls* ControlsOf(const CString& cameraKey) const;
    // Keeps control `id` at `value`, or forgets it when that is its default (false for a key the
    // file cannot hold); Save writes it.
    bool KeepControl(const CString& cameraKey, LONG id, LONG value, LONG defaultValue);
    // Whether the camera's preview is mirrored (View > Mirror); not until it is kept.
    bool MirrorOf(const CString& cameraKey) const;
    // Keeps the mirror for the camera (false for a key the file cannot hold); Save writes it.
    bool KeepMirror(const CString& cameraKey, bool mirror);
    // Writes the file; false when it cannot be written.
    bool Save() const;

private:
    CKeptSettings() = default;
    std::string m_path;
    std::map<std::string, KeptMode> m_modes;
    std::map<std::string, KeptControls> m_controls;
    std::map<std::string, bool> m_mirrors;
    CString m_problem;
};
