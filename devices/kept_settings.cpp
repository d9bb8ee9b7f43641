#include "devices/kept_settings.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/com/utf8.h"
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

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// One setting of the file: the camera's section it stands in, its name and its value.
struct SettingLine {
    std::string section;
    std::string name;
    std::string value;
};

// The settings of `text` in their order, comments and blank lines passed over; nothing when a line
// is neither a section heading nor a "name = value" inside a section.
std::optional<std::vector<SettingLine>> SettingLines(const std::string& text) {
    std::vector<SettingLine> settings;
    std::optional<std::string> section;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = Trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']' && line.size() > 2) {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const size_t equals = line.find('=');
        if (!section || equals == std::string::npos)
            return std::nullopt;
        settings.push_back(
            { *section, Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)) });
    }
    return settings;
}

std::string FormatOfSubtype(const GUID& subtype) {
    if (subtype == MEDIASUBTYPE_RGB24)
        return "RGB24";
    GUID base = subtype;
    base.Data1 = MEDIASUBTYPE_YUY2.Data1;
    if (!(base == MEDIASUBTYPE_YUY2))
        return {};
    char fourcc[4];
    std::memcpy(fourcc, &subtype.Data1, 4);
    return std::string(fourcc, 4);
}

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
    if (format.empty() || !IsPrintable(format) || info->AvgTimePerFrame <= 0)
        return std::nullopt;
    return KeptMode { format, info->bmiHeader.biWidth, std::abs(info->bmiHeader.biHeight),
        1e7 / double(info->AvgTimePerFrame) };
}

std::string KeptModeText(const KeptMode& mode) {
    char rate[32];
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
    if (!(stream >> mode.format >> size >> mode.fps) || (stream >> rest))
        return std::nullopt;
    const size_t cross = size.find('x');
    if (cross == std::string::npos || (mode.format.size() != 4 && mode.format != "RGB24"))
        return std::nullopt;
    char* end = nullptr;
    mode.width = int(std::strtol(size.c_str(), &end, 10));
    if (end != size.c_str() + cross)
        return std::nullopt;
    mode.height = int(std::strtol(size.c_str() + cross + 1, &end, 10));
    if (*end != '\0' || mode.width <= 0 || mode.height <= 0 || !(mode.fps > 0) || mode.fps > 1000)
        return std::nullopt;
    return mode;
}

bool IsKeptMode(const AM_MEDIA_TYPE& type, const KeptMode& mode) {
    const std::optional<KeptMode> offered = KeptModeOf(type);
    return offered && offered->format == mode.format && offered->width == mode.width
        && offered->height == mode.height && std::fabs(offered->fps / mode.fps - 1) < 0.002;
}

std::optional<std::map<std::string, KeptMode>> ParseKeptSettings(const std::string& text) {
    const std::optional<std::vector<SettingLine>> settings = SettingLines(text);
    if (!settings)
        return std::nullopt;
    std::map<std::string, KeptMode> modes;
    for (const SettingLine& setting : *settings) {
        if (setting.name != "mode")
            continue; // a control, or a later Camlark's setting
        const std::optional<KeptMode> mode = ParseKeptMode(setting.value);
        if (!mode)
            return std::nullopt;
        modes[setting.section] = *mode;
    }
    return modes;
}

std::string KeptSettingsText(const std::map<std::string, KeptMode>& modes) {
    return KeptSettingsText(modes, {});
}

namespace {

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

std::string ControlLine(LONG id, LONG value) {
    char line[64];
    std::snprintf(line, sizeof line, "%s0x%08X = %d\n", kControlPrefix, static_cast<unsigned>(id),
        static_cast<int>(value));
    return line;
}

} // namespace

std::optional<std::map<std::string, KeptControls>> ParseKeptControls(const std::string& text) {
    const std::optional<std::vector<SettingLine>> settings = SettingLines(text);
    if (!settings)
        return std::nullopt;
    std::map<std::string, KeptControls> controls;
    for (const SettingLine& setting : *settings) {
        if (setting.name.rfind(kControlPrefix, 0) != 0)
            continue; // the mode, read by ParseKeptSettings
        const std::optional<LONG> id
            = ParseNumber(Trimmed(setting.name.substr(std::strlen(kControlPrefix))), 0);
        const std::optional<LONG> value = ParseNumber(setting.value, 10);
        if (!id || !value)
            return std::nullopt;
        controls[setting.section][*id] = *value;
    }
    return controls;
}

std::optional<std::map<std::string, bool>> ParseKeptMirrors(const std::string& text) {
    const std::optional<std::vector<SettingLine>> settings = SettingLines(text);
    if (!settings)
        return std::nullopt;
    std::map<std::string, bool> mirrors;
    for (const SettingLine& setting : *settings) {
        if (setting.name != kMirrorName)
            continue;
        if (setting.value != "yes" && setting.value != "no")
            return std::nullopt;
        mirrors[setting.section] = setting.value == "yes";
    }
    return mirrors;
}

std::string KeptSettingsText(const std::map<std::string, KeptMode>& modes,
    const std::map<std::string, KeptControls>& controls) {
    return KeptSettingsText(modes, controls, {});
}

std::string KeptSettingsText(const std::map<std::string, KeptMode>& modes,
    const std::map<std::string, KeptControls>& controls,
    const std::map<std::string, bool>& mirrors) {
    std::map<std::string, std::string> sections;
    for (const auto& [key, mode] : modes)
        sections[key] += "mode = " + KeptModeText(mode) + "\n";
    for (const auto& [key, mirror] : mirrors) {
        if (mirror)
            sections[key] += std::string(kMirrorName) + " = yes\n";
    }
    for (const auto& [key, kept] : controls) {
        for (const auto& [id, value] : kept)
            sections[key] += ControlLine(id, value);
    }
    std::string text = kHeading;
    for (const auto& [key, lines] : sections) {
        if (!lines.empty())
            text += "\n[" + key + "]\n" + lines;
    }
    return text;
}

CKeptSettings& CKeptSettings::Get() {
    static CKeptSettings settings;
    return settings;
}

void CKeptSettings::Load() {
    m_path = platform::system::SettingsFilePath(kFileName);
    m_modes.clear();
    m_controls.clear();
    m_mirrors.clear();
    m_problem = CString();
    if (m_path.empty())
        return;
    std::string text;
    const platform::system::SettingsRead read = platform::system::ReadSettingsFile(m_path, text);
    if (read == platform::system::SettingsRead::Missing)
        return;
    std::optional<std::map<std::string, KeptMode>> modes;
    std::optional<std::map<std::string, KeptControls>> controls;
    std::optional<std::map<std::string, bool>> mirrors;
    if (read == platform::system::SettingsRead::Read) {
        modes = ParseKeptSettings(text);
        controls = ParseKeptControls(text);
        mirrors = ParseKeptMirrors(text);
    }
    if (modes && controls && mirrors) {
        m_modes = std::move(*modes);
        m_controls = std::move(*controls);
        m_mirrors = std::move(*mirrors);
        return;
    }
    const std::string aside = platform::system::SetSettingsFileAside(m_path);
    const CString path = platform::Utf8ToUtf16(m_path);
    m_problem = u"The kept camera settings in " + path + u" could not be read.";
    if (!aside.empty())
        m_problem += u" The file was set aside as " + CString(platform::Utf8ToUtf16(aside)) + u".";
    m_problem += u" The cameras start with their own settings.";
}

CString CKeptSettings::TakeProblem() {
    CString problem = m_problem;
    m_problem = CString();
    return problem;
}

const KeptMode* CKeptSettings::ModeOf(const CString& cameraKey) const {
    const auto found = m_modes.find(platform::Utf16ToUtf8(std::u16string_view(cameraKey)));
    return found == m_modes.end() ? nullptr : &found->second;
}

namespace {

// The file's name for the camera; empty for a key that would break the file's lines.
std::string FileKeyOf(const CString& cameraKey) {
    const std::string key = platform::Utf16ToUtf8(std::u16string_view(cameraKey));
    return IsPrintable(key) && key.find(']') == std::string::npos ? key : std::string();
}

} // namespace

bool CKeptSettings::KeepMode(const CString& cameraKey, const KeptMode& mode) {
    const std::string key = FileKeyOf(cameraKey);
    if (m_path.empty() || key.empty())
        return false;
    m_modes[key] = mode;
    return true;
}

const KeptControls* CKeptSettings::ControlsOf(const CString& cameraKey) const {
    const auto found = m_controls.find(platform::Utf16ToUtf8(std::u16string_view(cameraKey)));
    return found == m_controls.end() ? nullptr : &found->second;
}

bool CKeptSettings::KeepControl(const CString& cameraKey, LONG id, LONG value, LONG defaultValue) {
    const std::string key = FileKeyOf(cameraKey);
    if (m_path.empty() || key.empty())
        return false;
    KeptControls& kept = m_controls[key];
    if (value == defaultValue)
        kept.erase(id);
    else
        kept[id] = value;
    if (kept.empty())
        m_controls.erase(key);
    return true;
}

bool CKeptSettings::MirrorOf(const CString& cameraKey) const {
    const auto found = m_mirrors.find(platform::Utf16ToUtf8(std::u16string_view(cameraKey)));
    return found != m_mirrors.end() && found->second;
}

bool CKeptSettings::KeepMirror(const CString& cameraKey, bool mirror) {
    const std::string key = FileKeyOf(cameraKey);
    if (m_path.empty() || key.empty())
        return false;
    if (mirror)
        m_mirrors[key] = true;
    else
        m_mirrors.erase(key);
    return true;
}

bool CKeptSettings::Save() const {
    return !m_path.empty()
        && platform::system::WriteSettingsFile(
            m_path, KeptSettingsText(m_modes, m_controls, m_mirrors));
}
