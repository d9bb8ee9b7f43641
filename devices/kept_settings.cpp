/*
 * Keeps each camera's mode, mirror flag, microphone and control values in cameras.conf, with one
 * section per camera key. Free functions convert between a media type, a KeptMode and its text,
 * and between the file's text and maps of settings. CKeptSettings::Get holds what was loaded and
 * records each change as a (camera, setting) pair in m_changed. On Save it rereads the file under
 * the folder lock and writes only those pairs into it, so others' edits stay. Problems found while
 * reading or saving are gathered without repeats for TakeProblem.
 */
#include "devices/kept_settings.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "devices/kept_settings_lines.h"
#include "platform/com/utf8.h"
#include "platform/media/camera_modes.h"
#include "platform/media/guids.h"
#include "platform/system/settings_file.h"

namespace {

constexpr const char* kFileName = "cameras.conf";
constexpr const char* kHeading
    = "# Camlark keeps here the mode chosen in Device > Format and the controls changed in\n"
      "# Device > Settings for each camera, one [section] a camera, and sets the camera to them\n"
      "# when it is next opened.\n";
constexpr const char* kControlPrefix = "control ";
constexpr const char* kMirrorName = "mirror";
constexpr const char* kMicrophoneName = "microphone";

// The format's V4L2 name; a fourcc the layer does not know by its own four characters.
std::string FormatOfSubtype(const GUID& subtype) {
    // A subtype the media layer names is written by that name.
    const std::string name = platform::media::V4l2NameOfSubtype(subtype);
    if (!name.empty())
        return name;
    // A GUID that equals YUY2's in every part but Data1 is a fourcc subtype. Any other unnamed
    // GUID gives an empty name, and so no mode.
    GUID base = subtype;
    base.Data1 = MEDIASUBTYPE_YUY2.Data1;
    if (!(base == MEDIASUBTYPE_YUY2))
        return {};
    char fourcc[4];
    // The fourcc's four characters are the bytes of Data1 in memory order.
    std::memcpy(fourcc, &subtype.Data1, 4);
    return std::string(fourcc, 4);
}

// A format as the file names it, the V4L2 name for the names of older files (YUY2, I420, RGB24).
std::string FormatOfName(const std::string& name) {
    // RGB24 is not four characters, so it goes by its own subtype.
    if (name == "RGB24")
        return FormatOfSubtype(MEDIASUBTYPE_RGB24);
    GUID subtype = MEDIASUBTYPE_YUY2;
    // Any other name is exactly four characters (ParseKeptMode checks this). It is packed into
    // Data1 as a fourcc and named as that subtype would be, so an older file's name comes out as
    // the current name.
    std::memcpy(&subtype.Data1, name.data(), 4);
    return FormatOfSubtype(subtype);
}

// A format containing a control character or DEL gives no mode.
bool IsPrintable(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

} // namespace

std::optional<KeptMode> KeptModeOf(const AM_MEDIA_TYPE& type) {
    if (!(type.formattype == FORMAT_VideoInfo) || !type.pbFormat
        || type.cbFormat < sizeof(VIDEOINFOHEADER))
        return std::nullopt;
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    const std::string format = FormatOfSubtype(type.subtype);
    // AvgTimePerFrame is in 100 ns units, so zero or a negative value gives no rate.
    if (format.empty() || !IsPrintable(format) || info->AvgTimePerFrame <= 0)
        return std::nullopt;
    // biHeight is negative for a top-down image, so its magnitude is kept. An AvgTimePerFrame of
    // 333333 gives 1e7 / 333333, about 30.0 fps.
    return KeptMode { format, info->bmiHeader.biWidth, std::abs(info->bmiHeader.biHeight),
        1e7 / double(info->AvgTimePerFrame) };
}

std::string KeptModeText(const KeptMode& mode) {
    char rate[32];
    // The rate is printed with three decimals, then trailing zeros and a bare point are cut:
    // 30.000 gives "30", and 29.970 gives "29.97".
    std::snprintf(rate, sizeof rate, "%.3f", mode.fps);
    std::string fps = rate;
    fps.erase(fps.find_last_not_of('0') + 1);
    if (fps.back() == '.')
        fps.pop_back();
    return mode.format + " " + std::to_string(mode.width) + "x" + std::to_string(mode.height) + " "
        + fps;
}

std::optional<KeptMode> ParseKeptMode(const std::string& text) {
    std::istringstream stream(text);
    KeptMode mode;
    std::string size;
    std::string rest;
    // The text must be exactly three words, for example "YUYV 640x480 30". A fourth word refuses
    // the whole line.
    if (!(stream >> mode.format >> size >> mode.fps) || (stream >> rest))
        return std::nullopt;
    const size_t cross = size.find('x');
    // Only a four-character fourcc or RGB24 is accepted as a format.
    if (cross == std::string::npos || (mode.format.size() != 4 && mode.format != "RGB24"))
        return std::nullopt;
    char* end = nullptr;
    mode.width = int(std::strtol(size.c_str(), &end, 10));
    // The width's digits must end exactly at the 'x', so "640px480" is refused.
    if (end != size.c_str() + cross)
        return std::nullopt;
    mode.height = int(std::strtol(size.c_str() + cross + 1, &end, 10));
    // The height's digits must end the word. !(fps > 0) also refuses a NaN rate, and rates above
    // 1000 are refused.
    if (*end != '\0' || mode.width <= 0 || mode.height <= 0 || !(mode.fps > 0) || mode.fps > 1000)
        return std::nullopt;
    // Older names are turned into current ones so the kept mode compares equal with what
    // KeptModeOf makes.
    mode.format = FormatOfName(mode.format);
    return mode;
}

bool IsKeptMode(const AM_MEDIA_TYPE& type, const KeptMode& mode) {
    const std::optional<KeptMode> offered = KeptModeOf(type);
    // Rates match within 0.2 % of each other. A kept 30 matches an offered 29.97 (off by 0.1 %),
    // but 30 and 25 do not match.
    return offered && offered->format == mode.format && offered->width == mode.width
        && offered->height == mode.height && std::fabs(offered->fps / mode.fps - 1) < 0.002;
}

namespace {

// The whole text must parse in the given base and fit in 32 signed bits. Base 0 accepts 0x hex,
// octal with a leading 0, or decimal.
std::optional<LONG> ParseNumber(const std::string& text, int base) {
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text.c_str(), &end, base);
    if (*end != '\0' || errno != 0 || number < INT32_MIN || number > INT32_MAX)
        return std::nullopt;
    return static_cast<LONG>(number);
}

std::string ControlName(LONG id) {
    char name[32];
    // Eight upper-case hex digits, so "control 0x10" and "control 16" both become "control
    // 0x00000010".
    std::snprintf(name, sizeof name, "%s0x%08X", kControlPrefix, static_cast<unsigned>(id));
    return name;
}

std::optional<LONG> ControlIdOf(const std::string& name) {
    // The name must begin with "control ". Spaces or tabs after that prefix are skipped before the
    // number.
    if (name.rfind(kControlPrefix, 0) != 0)
        return std::nullopt;
    std::string id = name.substr(std::strlen(kControlPrefix));
    id.erase(0, id.find_first_not_of(" \t"));
    return ParseNumber(id, 0);
}

// One name for a control however its id is written.
std::string CanonicalName(const std::string& name) {
    const std::optional<LONG> id = ControlIdOf(name);
    return id ? ControlName(*id) : name;
}

// The mode first, then the mirror, then the controls by their ids, then what Camlark does not
// know.
bool PlacedBefore(const std::string& name, const std::string& other) {
    const auto rank = [](const std::string& setting) {
        if (setting == kMicrophoneName)
            return 1;
        // Ranks are mode 0, mirror and microphone 1, controls 2, and anything else 3.
        return setting == "mode" ? 0 : setting == kMirrorName ? 1 : ControlIdOf(setting) ? 2 : 3;
    };
    if (rank(name) != rank(other))
        return rank(name) < rank(other);
    // Controls are ordered by numeric id. Within any other rank no setting goes before another.
    return rank(name) == 2 && *ControlIdOf(name) < *ControlIdOf(other);
}

std::optional<std::vector<SettingLine>> SettingLines(const std::string& text) {
    // Names go through CanonicalName, so different spellings of one control id count as a single
    // setting.
    const std::optional<CKeptSettingsLines> lines = CKeptSettingsLines::Parse(text, CanonicalName);
    if (!lines)
        return std::nullopt;
    return lines->Settings();
}

struct KeptCameras {
    std::map<std::string, KeptMode> modes;
    std::map<std::string, KeptControls> controls;
    std::map<std::string, bool> mirrors;
    std::map<std::string, std::string> microphones;
};

// The modes, mirrors and controls of the file's settings; nothing when one of them does not read. A
// setting Camlark does not know is passed over (a later Camlark's).
std::optional<KeptCameras> KeptCamerasOf(const std::vector<SettingLine>& settings) {
    // A later setting of the same section and name overwrites an earlier one. One bad value
    // refuses the whole list.
    KeptCameras cameras;
    for (const SettingLine& setting : settings) {
        if (setting.name == "mode") {
            const std::optional<KeptMode> mode = ParseKeptMode(setting.value);
            if (!mode)
                return std::nullopt;
            cameras.modes[setting.section] = *mode;
        } else if (setting.name == kMirrorName) {
            if (setting.value != "yes" && setting.value != "no")
                return std::nullopt;
            cameras.mirrors[setting.section] = setting.value == "yes";
        } else if (setting.name == kMicrophoneName) {
            if (setting.value.empty())
                return std::nullopt;
            cameras.microphones[setting.section] = setting.value;
        } else if (setting.name.rfind(kControlPrefix, 0) == 0) {
            // The id may be in any base ParseNumber accepts, but the value must be decimal.
            const std::optional<LONG> id = ControlIdOf(setting.name);
            const std::optional<LONG> value = ParseNumber(setting.value, 10);
            if (!id || !value)
                return std::nullopt;
            cameras.controls[setting.section][*id] = *value;
        }
    }
    return cameras;
}

} // namespace

// Only mode lines are checked, so a bad control or mirror line does not refuse the modes. The two
// functions below do the same for their own kind.
std::optional<std::map<std::string, KeptMode>> ParseKeptSettings(const std::string& text) {
    const std::optional<std::vector<SettingLine>> settings = SettingLines(text);
    if (!settings)
        return std::nullopt;
    std::vector<SettingLine> modes;
    for (const SettingLine& setting : *settings) {
        if (setting.name == "mode")
            modes.push_back(setting);
    }
    std::optional<KeptCameras> cameras = KeptCamerasOf(modes);
    if (!cameras)
        return std::nullopt;
    return std::move(cameras->modes);
}

std::optional<std::map<std::string, KeptControls>> ParseKeptControls(const std::string& text) {
    const std::optional<std::vector<SettingLine>> settings = SettingLines(text);
    if (!settings)
        return std::nullopt;
    std::vector<SettingLine> controls;
    for (const SettingLine& setting : *settings) {
        if (setting.name.rfind(kControlPrefix, 0) == 0)
            controls.push_back(setting);
    }
    std::optional<KeptCameras> cameras = KeptCamerasOf(controls);
    if (!cameras)
        return std::nullopt;
    return std::move(cameras->controls);
}

std::optional<std::map<std::string, bool>> ParseKeptMirrors(const std::string& text) {
    const std::optional<std::vector<SettingLine>> settings = SettingLines(text);
    if (!settings)
        return std::nullopt;
    std::vector<SettingLine> mirrors;
    for (const SettingLine& setting : *settings) {
        if (setting.name == kMirrorName)
            mirrors.push_back(setting);
    }
    std::optional<KeptCameras> cameras = KeptCamerasOf(mirrors);
    if (!cameras)
        return std::nullopt;
    return std::move(cameras->mirrors);
}

std::string KeptSettingsText(const std::map<std::string, KeptMode>& modes) {
    return KeptSettingsText(modes, {});
}

std::string KeptSettingsText(const std::map<std::string, KeptMode>& modes,
    const std::map<std::string, KeptControls>& controls) {
    return KeptSettingsText(modes, controls, {});
}

std::string KeptSettingsText(const std::map<std::string, KeptMode>& modes,
    const std::map<std::string, KeptControls>& controls,
    const std::map<std::string, bool>& mirrors) {
    // Settings are grouped per camera key; PlacedBefore then sets each line's place within its
    // section.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> sections;
    for (const auto& [key, mode] : modes)
        sections[key].emplace_back("mode", KeptModeText(mode));
    // Only mirrors that are on are written; a mirror that is off has no line.
    for (const auto& [key, mirror] : mirrors) {
        if (mirror)
            sections[key].emplace_back(kMirrorName, "yes");
    }
    for (const auto& [key, kept] : controls) {
        for (const auto& [id, value] : kept)
            sections[key].emplace_back(ControlName(id), std::to_string(value));
    }
    CKeptSettingsLines lines(kHeading);
    for (const auto& [key, settings] : sections) {
        for (const auto& [name, value] : settings)
            lines.Set(key, name, value, PlacedBefore);
    }
    return lines.Text();
}

namespace {

CString Utf16(const std::string& text) {
    return platform::Utf8ToUtf16(text);
}

// EWOULDBLOCK comes from a folder lock held elsewhere.
CString ReasonOf(int errorNumber) {
    if (errorNumber == EWOULDBLOCK)
        return u"another program keeps the file locked";
    return Utf16(std::strerror(errorNumber));
}

std::string KeyOf(const CString& cameraKey) {
    return platform::Utf16ToUtf8(std::u16string_view(cameraKey));
}

} // namespace

// A single instance, created on the first call.
CKeptSettings& CKeptSettings::Get() {
    static CKeptSettings settings;
    return settings;
}

// Load empties every map, the pending changes and the problems already told before it reads again.
void CKeptSettings::Load() {
    const std::lock_guard hold(m_lock);
    m_path = platform::system::SettingsFilePath(kFileName);
    m_modes.clear();
    m_controls.clear();
    m_mirrors.clear();
    m_microphones.clear();
    m_changed.clear();
    m_problem = CString();
    m_told.clear();
    // With no settings folder named, nothing is kept; a later Save tells the problem.
    if (m_path.empty())
        return;
    // The folder may not be there yet: then neither is the file.
    const platform::system::SettingsFolderLock lock(m_path, false);
    bool setAside = false;
    // When ReadFile gives nothing, the maps stay empty.
    if (const std::optional<CKeptSettingsLines> lines = ReadFile(setAside))
        Take(*lines);
}

// Gives the file's lines; the heading alone for a missing file or one set aside; nothing when a
// bad file could not be moved. setAside is true only when the file was moved aside.
std::optional<CKeptSettingsLines> CKeptSettings::ReadFile(bool& setAside) {
    setAside = false;
    std::string text;
    const platform::system::SettingsRead read = platform::system::ReadSettingsFile(m_path, text);
    if (read == platform::system::SettingsRead::Missing)
        return CKeptSettingsLines(kHeading);
    if (read == platform::system::SettingsRead::Read) {
        std::optional<CKeptSettingsLines> lines = CKeptSettingsLines::Parse(text, CanonicalName);
        // The file must also hold settings that read: a bad mode or mirror value counts as a
        // damaged file.
        if (lines && KeptCamerasOf(lines->Settings()))
            return lines;
    }
    int error = 0;
    // Reached when the read failed or the file did not read as settings.
    const std::string aside = platform::system::SetSettingsFileAside(m_path, error);
    const CString path = Utf16(m_path);
    if (aside.empty()) {
        Tell(u"The kept camera settings in " + path
            + u" could not be read, and the file could not be set aside: " + ReasonOf(error)
            + u". It is left as it is, and nothing is kept in it until it is mended or moved. The "
              u"cameras start with their own settings.");
        return std::nullopt;
    }
    setAside = true;
    Tell(u"The kept camera settings in " + path + u" could not be read. The file was set aside as "
        + Utf16(aside) + u". The cameras start with their own settings.");
    // Starting from the heading means the next write makes a new file.
    return CKeptSettingsLines(kHeading);
}

// All four maps are replaced together, and only when every setting reads; otherwise the ones held
// stay.
void CKeptSettings::Take(const CKeptSettingsLines& lines) {
    std::optional<KeptCameras> cameras = KeptCamerasOf(lines.Settings());
    if (!cameras)
        return;
    m_modes = std::move(cameras->modes);
    m_controls = std::move(cameras->controls);
    m_mirrors = std::move(cameras->mirrors);
    m_microphones = std::move(cameras->microphones);
}

void CKeptSettings::Tell(const CString& problem) {
    // A problem already told since Load is not added again, even after TakeProblem has emptied
    // m_problem.
    if (!m_told.insert(std::u16string(problem.str())).second)
        return;
    // Problems are separated by a blank line.
    if (!m_problem.IsEmpty())
        m_problem += u"\n\n";
    m_problem += problem;
}

CString CKeptSettings::TakeProblem() {
    const std::lock_guard hold(m_lock);
    CString problem = m_problem;
    m_problem = CString();
    return problem;
}

// Reads without m_lock. The pointer points into m_modes, so it is left dangling once Load or Save
// replaces the map.
const KeptMode* CKeptSettings::ModeOf(const CString& cameraKey) const {
    const auto found = m_modes.find(KeyOf(cameraKey));
    return found == m_modes.end() ? nullptr : &found->second;
}

bool CKeptSettings::KeepMode(const CString& cameraKey, const KeptMode& mode) {
    const std::lock_guard hold(m_lock);
    const std::string key = KeyOf(cameraKey);
    // A camera with an empty key is never kept.
    if (key.empty())
        return false;
    m_modes[key] = mode;
    // Recorded so that Save writes this setting into the file.
    m_changed.insert({ key, "mode" });
    return true;
}

const KeptControls* CKeptSettings::ControlsOf(const CString& cameraKey) const {
    const auto found = m_controls.find(KeyOf(cameraKey));
    return found == m_controls.end() ? nullptr : &found->second;
}

bool CKeptSettings::MirrorOf(const CString& cameraKey) const {
    const auto found = m_mirrors.find(KeyOf(cameraKey));
    return found != m_mirrors.end() && found->second;
}

bool CKeptSettings::KeepMirror(const CString& cameraKey, bool mirror) {
    const std::lock_guard hold(m_lock);
    const std::string key = KeyOf(cameraKey);
    if (key.empty())
        return false;
    // A mirror that is off is kept as no entry, and ApplyChanges then removes its line.
    if (mirror)
        m_mirrors[key] = true;
    else
        m_mirrors.erase(key);
    m_changed.insert({ key, kMirrorName });
    return true;
}

std::optional<std::string> CKeptSettings::MicrophoneOf(const CString& cameraKey) const {
    const auto found = m_microphones.find(KeyOf(cameraKey));
    if (found == m_microphones.end())
        return std::nullopt;
    return found->second;
}

bool CKeptSettings::KeepMicrophone(const CString& cameraKey, const std::string& microphone) {
    const std::lock_guard hold(m_lock);
    const std::string key = KeyOf(cameraKey);
    // An empty microphone is refused, as it is when the file is read.
    if (key.empty() || microphone.empty())
        return false;
    m_microphones[key] = microphone;
    m_changed.insert({ key, kMicrophoneName });
    return true;
}

bool CKeptSettings::KeepControl(const CString& cameraKey, LONG id, LONG value, LONG defaultValue) {
    const std::lock_guard hold(m_lock);
    const std::string key = KeyOf(cameraKey);
    if (key.empty())
        return false;
    KeptControls& kept = m_controls[key];
    const auto old = kept.find(id);
    const std::optional<LONG> was
        = old == kept.end() ? std::nullopt : std::optional<LONG>(old->second);
    // A value equal to the camera's default erases the kept one. For example, with 5 kept, keeping
    // 5 again records nothing, but keeping the default records a change that removes the line.
    if (value == defaultValue)
        kept.erase(id);
    else
        kept[id] = value;
    // The panel keeps every row at each change: only a value that changed is written, so that a
    // hand edit of the others stays.
    if (was != (value == defaultValue ? std::nullopt : std::optional<LONG>(value)))
        m_changed.insert({ key, ControlName(id) });
    // A camera with no controls left loses its entry, so ControlsOf gives null.
    if (kept.empty())
        m_controls.erase(key);
    return true;
}

// For each changed pair, sets that line to the current value, or removes the line when nothing is
// kept for it.
void CKeptSettings::ApplyChanges(CKeptSettingsLines& lines) const {
    for (const auto& [key, name] : m_changed) {
        std::optional<std::string> value;
        if (name == "mode") {
            if (const auto mode = m_modes.find(key); mode != m_modes.end())
                value = KeptModeText(mode->second);
        } else if (name == kMirrorName) {
            if (const auto mirror = m_mirrors.find(key);
                mirror != m_mirrors.end() && mirror->second)
                value = "yes";
        } else if (name == kMicrophoneName) {
            if (const auto mic = m_microphones.find(key); mic != m_microphones.end())
                value = mic->second;
        } else if (const auto kept = m_controls.find(key); kept != m_controls.end()) {
            // Every other name in m_changed came from ControlName, so ControlIdOf reads it.
            if (const auto control = kept->second.find(*ControlIdOf(name));
                control != kept->second.end())
                value = std::to_string(control->second);
        }
        if (value)
            lines.Set(key, name, *value, PlacedBefore);
        else
            lines.Remove(key, name);
    }
}

// After a set-aside the lines hold only the heading, so every kept setting is marked changed to be
// written again.
void CKeptSettings::ChangeAll() {
    for (const auto& [key, mode] : m_modes)
        m_changed.insert({ key, "mode" });
    for (const auto& [key, mirror] : m_mirrors)
        m_changed.insert({ key, kMirrorName });
    for (const auto& [key, mic] : m_microphones)
        m_changed.insert({ key, kMicrophoneName });
    for (const auto& [key, kept] : m_controls) {
        for (const auto& [id, value] : kept)
            m_changed.insert({ key, ControlName(id) });
    }
}

bool CKeptSettings::Save() {
    const std::lock_guard hold(m_lock);
    // With nothing changed, the file is not touched.
    if (m_changed.empty())
        return true;
    if (m_path.empty()) {
        Tell(u"The camera settings cannot be kept: neither XDG_CONFIG_HOME nor HOME names a "
             u"folder.");
        return false;
    }
    const platform::system::SettingsFolderLock lock(m_path, true);
    if (!lock.IsHeld()) {
        Tell(u"The camera settings could not be kept in " + Utf16(m_path) + u": "
            + ReasonOf(lock.errorNumber()) + u".");
        return false;
    }
    // Another Camlark, or the user, may have changed the file since it was read: only this
    // program's changes go into what is there now.
    bool setAside = false;
    // The file is reread under the lock, so only this program's changes are applied to what is
    // there now.
    std::optional<CKeptSettingsLines> lines = ReadFile(setAside);
    // The damaged file could not be moved. The problem is already told, and the changes stay
    // pending.
    if (!lines)
        return false;
    if (setAside)
        ChangeAll();
    ApplyChanges(*lines);
    int error = 0;
    if (!platform::system::WriteSettingsFile(m_path, lines->Text(), error)) {
        Tell(u"The camera settings could not be kept in " + Utf16(m_path) + u": " + ReasonOf(error)
            + u".");
        return false;
    }
    // The memory then takes the merged file, including lines others changed.
    m_changed.clear();
    Take(*lines);
    return true;
}

// Each control is forgotten by keeping it at its own value as the default, which erases it and
// marks its line for removal.
void ForgetKeptControls(CKeptSettings& kept, const CString& cameraKey) {
    const KeptControls* controls = kept.ControlsOf(cameraKey);
    if (!controls)
        return;
    // A copy is needed because KeepControl erases from the map being walked, and may erase the
    // camera's entry.
    const KeptControls forgotten = *controls;
    for (const auto& [id, value] : forgotten)
        kept.KeepControl(cameraKey, id, value, value);
}
