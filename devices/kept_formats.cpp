/*
 * Reads and writes the Capture › Formats choice as a formats section in a settings file of its
 * own, through CKeptSettingsLines. Each enum is written by name from a table, so the file does not
 * depend on the enums' numbers. An unknown name, a bad number or an unknown setting leaves the
 * default in place. ReadKeptFormats falls back to the defaults on any failure. KeepFormats rereads
 * the file under the folder lock so its other lines stay, sets a damaged file aside, and turns
 * each failure into a sentence.
 */
#include "devices/kept_formats.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "devices/kept_settings_lines.h"
#include "platform/com/utf8.h"
#include "platform/system/settings_file.h"

namespace {

constexpr const char* kFileName = "formats.conf";
constexpr const char* kSection = "formats";
constexpr const char* kHeading
    = "# Camlark keeps here what recordings and pictures are saved as, chosen in\n"
      "# Capture > Formats.\n";

struct Named {
    int value;
    const char* name;
};

constexpr Named kRecordingNames[] = {
    { int(RecordingKind::CameraFrames), "camera" },
    { int(RecordingKind::H264), "h264" },
};
constexpr Named kQualityNames[] = {
    { int(H264Quality::Good), "good" },
    { int(H264Quality::High), "high" },
    { int(H264Quality::Smallest), "smallest" },
};
constexpr Named kPictureNames[] = {
    { int(PictureType::Bmp), "bmp" },
    { int(PictureType::Png), "png" },
    { int(PictureType::Jpeg), "jpeg" },
};

// A value in no table row writes the first row's name, which for each table is the KeptFormats
// default.
template <size_t N> const char* NameOf(const Named (&names)[N], int value) {
    for (const Named& named : names) {
        if (named.value == value)
            return named.name;
    }
    return names[0].name;
}

// Text that matches no name leaves value as it was; for example, "gif" for pictures keeps Bmp.
template <size_t N, typename T>
void ReadName(const Named (&names)[N], const std::string& text, T& value) {
    for (const Named& named : names) {
        if (text == named.name)
            value = T(named.value);
    }
}

void ReadQuality(const std::string& text, int& quality) {
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number from 1 to 100. "85" gives 85, but "85%" stops at '%' and "0"
    // is out of range, and both leave quality unchanged.
    if (!text.empty() && *end == '\0' && number >= kLowestJpegQuality
        && number <= kHighestJpegQuality)
        quality = int(number);
}

// Setting names are compared exactly as written, with no canonical spelling.
std::string SameName(const std::string& name) {
    return name;
}

// Returning false for every pair ranks no setting before another, so CKeptSettingsLines::Set
// decides where each goes.
bool InFileOrder(const std::string&, const std::string&) {
    return false;
}

void SetFormats(CKeptSettingsLines& lines, const KeptFormats& formats) {
    lines.Set(kSection, "recordings", NameOf(kRecordingNames, int(formats.recording)), InFileOrder);
    lines.Set(kSection, "h264 quality", NameOf(kQualityNames, int(formats.quality)), InFileOrder);
    lines.Set(kSection, "pictures", NameOf(kPictureNames, int(formats.picture)), InFileOrder);
    lines.Set(kSection, "jpeg quality", std::to_string(formats.jpegQuality), InFileOrder);
}

CString Utf16(const std::string& text) {
    return platform::Utf8ToUtf16(text);
}

} // namespace

std::string KeptFormatsText(const KeptFormats& formats) {
    CKeptSettingsLines lines(kHeading);
    SetFormats(lines, formats);
    return lines.Text();
}

std::optional<KeptFormats> ParseKeptFormats(const std::string& text) {
    // Text that is not a settings file gives nothing, which ReadKeptFormats turns into the
    // defaults.
    const std::optional<CKeptSettingsLines> lines = CKeptSettingsLines::Parse(text, SameName);
    if (!lines)
        return std::nullopt;
    KeptFormats formats;
    for (const SettingLine& setting : lines->Settings()) {
        // Only this section's settings are read. When a name repeats, the last line that reads
        // wins.
        if (setting.section != kSection)
            continue;
        if (setting.name == "recordings")
            ReadName(kRecordingNames, setting.value, formats.recording);
        else if (setting.name == "h264 quality")
            ReadName(kQualityNames, setting.value, formats.quality);
        else if (setting.name == "pictures")
            ReadName(kPictureNames, setting.value, formats.picture);
        else if (setting.name == "jpeg quality")
            ReadQuality(setting.value, formats.jpegQuality);
    }
    return formats;
}

KeptFormats ReadKeptFormats() {
    const std::string path = platform::system::SettingsFilePath(kFileName);
    // With no settings folder named, the defaults are used.
    if (path.empty())
        return {};
    const platform::system::SettingsFolderLock lock(path, false);
    std::string text;
    // A missing file or a failed read gives the defaults.
    if (platform::system::ReadSettingsFile(path, text) != platform::system::SettingsRead::Read)
        return {};
    return ParseKeptFormats(text).value_or(KeptFormats {});
}

bool KeepFormats(const KeptFormats& formats, CString& problem) {
    const std::string path = platform::system::SettingsFilePath(kFileName);
    if (path.empty()) {
        problem = u"The formats cannot be kept: neither XDG_CONFIG_HOME nor HOME names a folder.";
        return false;
    }
    const platform::system::SettingsFolderLock lock(path, true);
    // error starts as the lock's error number, so a lock that is not held reports its cause in the
    // sentence below.
    int error = lock.errorNumber();
    if (lock.IsHeld()) {
        std::string text;
        const platform::system::SettingsRead read = platform::system::ReadSettingsFile(path, text);
        std::optional<CKeptSettingsLines> lines = read == platform::system::SettingsRead::Read
            ? CKeptSettingsLines::Parse(text, SameName)
            : std::nullopt;
        // A damaged file is set aside rather than written over.
        if (!lines && read != platform::system::SettingsRead::Missing
            && platform::system::SetSettingsFileAside(path, error).empty()) {
            // Reached when the file exists but did not read or parse, and renaming it aside
            // failed; error then holds what SetSettingsFileAside reported.
            problem = u"The formats could not be kept in " + Utf16(path) + u": "
                + Utf16(std::strerror(error)) + u".";
            return false;
        }
        // A missing file, or one just set aside, starts again from the heading alone.
        if (!lines)
            lines = CKeptSettingsLines(kHeading);
        SetFormats(*lines, formats);
        if (platform::system::WriteSettingsFile(path, lines->Text(), error))
            return true;
    }
    // Reached when the lock is not held or the write failed. EWOULDBLOCK is told as another
    // program holding the lock.
    problem = u"The formats could not be kept in " + Utf16(path) + u": "
        + Utf16(
            error == EWOULDBLOCK ? "another program keeps the file locked" : std::strerror(error))
        + u".";
    return false;
}
