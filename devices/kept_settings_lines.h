// The kept-settings file as the lines it is made of. A change sets or removes one setting of one
// camera's section and leaves every other line where it is: comments, blank lines, settings
// Camlark does not know and the other cameras' sections.
#pragma once

#include <optional>
#include <string>
#include <vector>

// One setting of the file: the camera's section it stands in, its name and its value.
struct SettingLine {
    std::string section;
    std::string name;
    std::string value;
};

// How a section heading names `key`: [key], or ["key"] with \" \\ and \xHH escapes when the key
// has blanks at its ends, a ] or a " at its start, or a character that is not printable.
std::string SectionHeading(const std::string& key);

class CKeptSettingsLines {
public:
    // Nothing when `text` is not such a file: a line that is neither blank, a #-comment, a section
    // heading nor a "name = value" inside a section.
    // Each setting's name is taken as `canonical` gives it, so that one setting written two ways
    // is one.
    static std::optional<CKeptSettingsLines> Parse(
        const std::string& text, std::string (*canonical)(const std::string& name));
    // A new file: its heading comment only.
    explicit CKeptSettingsLines(const std::string& heading);

    std::string Text() const;
    // The settings in their order.
    std::vector<SettingLine> Settings() const;

    // Sets `name` of the camera `section` to `value`: in its place when the section has it (a
    // second line of it goes),
    // else in the section before the first setting that `placedBefore` puts after it, or after
    // the section's last setting; a missing section is added at the end.
    void Set(const std::string& section, const std::string& name, const std::string& value,
        bool (*placedBefore)(const std::string& name, const std::string& other));
    // Removes `name` from the camera `section`; a section left with nothing but blank lines goes
    // with it.
    void Remove(const std::string& section, const std::string& name);

private:
    struct Line {
        std::string text;
        std::optional<std::string> heading; // the key a section heading names
        std::optional<SettingLine> setting;
    };
    CKeptSettingsLines() = default;
    // The lines of `section`'s last heading: from the heading to the next heading; nothing when
    // the file has no such section.
    std::optional<std::pair<size_t, size_t>> SectionRange(const std::string& section) const;
    void RemoveEmptySection(size_t heading, size_t end);

    std::vector<Line> m_lines;
};
