/*
 * Holds the kept-settings file as a list of lines, each keeping its raw text plus, when it reads
 * as one, the section key it heads or the setting it carries. Parse builds the list from text, Set
 * and Remove edit one setting of one section, and Text joins the lines back, so every line they
 * leave alone keeps its exact text. When a key heads more than one section, settings are matched
 * under any of them, but new settings go to the last.
 */
#include "devices/kept_settings_lines.h"

#include <cstdio>
#include <sstream>

namespace {

// Strips spaces, tabs and carriage returns at both ends, so a CRLF file reads like an LF one: "  a
// b\r" gives "a b"; all-blank text gives "".
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A key goes bare between brackets only with no blanks at its ends, no leading quote (that marks a
// quoted heading), and no ']' or control character anywhere.
bool IsPlainKey(const std::string& key) {
    if (key.empty() || key != Trimmed(key) || key.front() == '"')
        return false;
    for (unsigned char c : key) {
        if (c < 0x20 || c == 0x7F || c == ']')
            return false;
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The key of a quoted heading's inside, "..." with its escapes; nothing when it does not read.
std::optional<std::string> Unquoted(const std::string& quoted) {
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
        return std::nullopt;
    std::string key;
    for (size_t at = 1; at + 1 < quoted.size(); ++at) {
        const char c = quoted[at];
        if (c == '"')
            return std::nullopt;
        if (c != '\\') {
            key += c;
            continue;
        }
        // A backslash needs a character after it before the closing quote, so it cannot escape the
        // quote that ends the key.
        if (at + 2 >= quoted.size())
            return std::nullopt;
        const char escaped = quoted[++at];
        if (escaped == '"' || escaped == '\\') {
            key += escaped;
            continue;
        }
        // With the x at `at`, both digits sit at at+1 and at+2 and the closing quote must still
        // follow at at+3 or later.
        if (escaped != 'x' || at + 3 >= quoted.size())
            return std::nullopt;
        const int high = HexDigit(quoted[at + 1]);
        const int low = HexDigit(quoted[at + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        key += char(high * 16 + low);
        // Skips the two digits; the loop's increment passes the last one.
        at += 2;
    }
    return key.empty() ? std::nullopt : std::optional(key);
}

// The key a line names when it is a section heading.
std::optional<std::string> HeadingKey(const std::string& line) {
    // "[]" and lines not bracketed at both ends are not headings.
    if (line.size() <= 2 || line.front() != '[' || line.back() != ']')
        return std::nullopt;
    const std::string inside = line.substr(1, line.size() - 2);
    if (inside.front() == '"')
        return Unquoted(inside);
    // A bare key is taken as it stands, blanks and inner ']' included: "[a]b]" names "a]b".
    return inside;
}

bool IsBlank(const std::string& text) {
    return Trimmed(text).empty();
}

} // namespace

std::string SectionHeading(const std::string& key) {
    if (IsPlainKey(key))
        return "[" + key + "]";
    std::string quoted = "[\"";
    for (unsigned char c : key) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            quoted += escape;
        } else {
            quoted += char(c);
        }
    }
    return quoted + "\"]";
}

std::optional<CKeptSettingsLines> CKeptSettingsLines::Parse(
    const std::string& text, std::string (*canonical)(const std::string& name)) {
    CKeptSettingsLines file;
    std::optional<std::string> section;
    std::istringstream lines(text);
    std::string raw;
    // Each line keeps its raw text, a trailing \r included; getline yields no extra empty line for
    // a final newline.
    while (std::getline(lines, raw)) {
        Line line { raw, std::nullopt, std::nullopt };
        const std::string trimmed = Trimmed(raw);
        if (trimmed.empty() || trimmed[0] == '#') {
            file.m_lines.push_back(std::move(line));
            continue;
        }
        // A bracketed line that does not read as a heading fails the whole file.
        if (trimmed.front() == '[' && trimmed.back() == ']') {
            line.heading = HeadingKey(trimmed);
            if (!line.heading)
                return std::nullopt;
            section = line.heading;
            file.m_lines.push_back(std::move(line));
            continue;
        }
        const size_t equals = trimmed.find('=');
        // A setting needs a section above it and splits at the first '=', so "a = b=c" has name
        // "a" and value "b=c"; canonical merges spellings so Set and Remove match them.
        if (!section || equals == std::string::npos)
            return std::nullopt;
        line.setting = SettingLine { *section, canonical(Trimmed(trimmed.substr(0, equals))),
            Trimmed(trimmed.substr(equals + 1)) };
        file.m_lines.push_back(std::move(line));
    }
    return file;
}

// Every heading line becomes plain text, written back as given even if it looks like a setting.
CKeptSettingsLines::CKeptSettingsLines(const std::string& heading) {
    std::istringstream lines(heading);
    std::string text;
    while (std::getline(lines, text))
        m_lines.push_back({ text, std::nullopt, std::nullopt });
}

// Every line, the last too, ends in "\n".
std::string CKeptSettingsLines::Text() const {
    std::string text;
    for (const Line& line : m_lines)
        text += line.text + "\n";
    return text;
}

std::vector<SettingLine> CKeptSettingsLines::Settings() const {
    std::vector<SettingLine> settings;
    for (const Line& line : m_lines) {
        if (line.setting)
            settings.push_back(*line.setting);
    }
    return settings;
}

std::optional<std::pair<size_t, size_t>> CKeptSettingsLines::SectionRange(
    const std::string& section) const {
    std::optional<std::pair<size_t, size_t>> range;
    for (size_t at = 0; at < m_lines.size(); ++at) {
        if (!m_lines[at].heading)
            continue;
        // An open range (its end still the size) is closed by the next heading; a later heading of
        // the same key starts a new range, so the last wins: A at 0, B at 4 and A at 7 in ten
        // lines give (7, 10).
        if (range && range->second == m_lines.size())
            range->second = at;
        if (*m_lines[at].heading == section)
            range = std::pair(at, m_lines.size());
    }
    return range;
}

void CKeptSettingsLines::Set(const std::string& section, const std::string& name,
    const std::string& value,
    bool (*placedBefore)(const std::string& name, const std::string& other)) {
    const std::string text = name + " = " + value;
    bool placed = false;
    // Matches this name under every heading of the section; the first match takes the new text and
    // value, later ones are erased, and `at` stays put so the line that slid into place is checked
    // next.
    for (size_t at = 0; at < m_lines.size();) {
        std::optional<SettingLine>& setting = m_lines[at].setting;
        if (!setting || setting->section != section || setting->name != name) {
            ++at;
            continue;
        }
        if (placed) {
            m_lines.erase(m_lines.begin() + long(at));
            continue;
        }
        m_lines[at].text = text;
        setting->value = value;
        placed = true;
        ++at;
    }
    if (placed)
        return;
    const Line line { text, std::nullopt, SettingLine { section, name, value } };
    const std::optional<std::pair<size_t, size_t>> range = SectionRange(section);
    // A new section goes at the end, parted by one blank line unless the file is empty or already
    // ends in one.
    if (!range) {
        if (!m_lines.empty() && !IsBlank(m_lines.back().text))
            m_lines.push_back({ "", std::nullopt, std::nullopt });
        m_lines.push_back({ SectionHeading(section), section, std::nullopt });
        m_lines.push_back(line);
        return;
    }
    // The line goes before the first setting `placedBefore` puts after it, else just after the
    // last setting, so comments and blanks after it stay below: with [Cam], "mode = ..." and a
    // blank, a name not placed before mode lands between mode and the blank.
    size_t where = range->first + 1;
    for (size_t at = range->first + 1; at < range->second; ++at) {
        const std::optional<SettingLine>& setting = m_lines[at].setting;
        if (!setting)
            continue;
        if (placedBefore(name, setting->name)) {
            where = at;
            break;
        }
        where = at + 1;
    }
    m_lines.insert(m_lines.begin() + long(where), line);
}

void CKeptSettingsLines::Remove(const std::string& section, const std::string& name) {
    bool removed = false;
    for (size_t at = 0; at < m_lines.size();) {
        const std::optional<SettingLine>& setting = m_lines[at].setting;
        if (setting && setting->section == section && setting->name == name) {
            m_lines.erase(m_lines.begin() + long(at));
            removed = true;
        } else {
            ++at;
        }
    }
    if (!removed)
        return;
    // Each pass clears the section's last heading while its range holds only blanks, then looks
    // again, so several emptied headings of one key can go; it stops at the first that keeps
    // anything.
    for (std::optional<std::pair<size_t, size_t>> range = SectionRange(section); range;) {
        const size_t before = m_lines.size();
        RemoveEmptySection(range->first, range->second);
        if (m_lines.size() == before)
            break;
        range = SectionRange(section);
    }
}

// Comment lines count as content and keep the section; the erase stops at the next heading, taking
// the section's trailing blank lines with it.
void CKeptSettingsLines::RemoveEmptySection(size_t heading, size_t end) {
    for (size_t at = heading + 1; at < end; ++at) {
        if (!IsBlank(m_lines[at].text))
            return;
    }
    m_lines.erase(m_lines.begin() + long(heading), m_lines.begin() + long(end));
    // The blank line that parted the last section from the one before goes with it.
    if (heading == m_lines.size() && heading > 0 && IsBlank(m_lines[heading - 1].text))
        m_lines.pop_back();
}
