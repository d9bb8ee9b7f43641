// The virtual microphones named in CAMLARK_VIRTUAL_MICROPHONES.
#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "platform/media/microphone_list.h"

namespace platform::media {
namespace {

constexpr const char* kDefaultDescription = "Camlark virtual microphone";
// The wave names ApplyField accepts; a value must match one of them exactly, so "Sine" is refused.
constexpr std::array<std::string_view, 3> kWaves = { "sine", "ticks", "silence" };

// Strips spaces and tabs from both ends; text that is blank or empty gives an empty view, so "
// rate=8000 \t" becomes "rate=8000".
std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Always yields at least one part, and empty parts where separators meet or sit at an end, so
// "a;;b" gives "a", "" and "b" and "" gives one empty part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        // On the last part `end` is npos, so the count wraps to a huge value and substr takes the
        // rest of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// The whole text must be a decimal integer within [smallest, largest]: "44100x", "", "+5" and
// values beyond int all give nullopt.
std::optional<int> Number(std::string_view text, int smallest, int largest) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < smallest
        || value > largest)
        return std::nullopt;
    return value;
}

// Applies one key=value field; an empty result, or the reason it is malformed.
std::string ApplyField(std::string_view key, std::string_view value, MicrophoneDescription& mic) {
    // Only used in the messages below.
    const std::string quoted = "\"" + std::string(value) + "\"";
    if (key == "name") {
        if (value.empty())
            return "empty name";
        // Only an empty value is refused here; a missing name key is caught by ParseEntry after
        // every field is applied.
        mic.friendlyName = std::string(value);
    } else if (key == "description") {
        mic.description = std::string(value);
    } else if (key == "rate") {
        const auto rate = Number(value, 8000, 192000);
        if (!rate)
            return "bad rate " + quoted + " (8000 to 192000)";
        mic.rate = *rate;
    } else if (key == "channels") {
        const auto channels = Number(value, 1, 2);
        if (!channels)
            return "bad channels " + quoted + " (1 or 2)";
        mic.channels = *channels;
    } else if (key == "wave") {
        if (std::find(kWaves.begin(), kWaves.end(), value) == kWaves.end())
            return "bad wave " + quoted + " (sine, ticks or silence)";
        mic.wave = std::string(value);
    } else if (key == "freq") {
        const auto freq = Number(value, 1, 20000);
        if (!freq)
            return "bad freq " + quoted + " (1 to 20000)";
        mic.freq = *freq;
    } else if (key == "bus") {
        mic.busPath = std::string(value);
    } else {
        // An empty key, as in "=x", also lands here.
        return "unknown key \"" + std::string(key) + "\"";
    }
    return {};
}

// Fields are comma-separated key=value pairs, each trimmed, and the first bad one ends the entry.
// A trailing comma leaves an empty field with no '=', so "name=a," is refused.
std::optional<MicrophoneDescription> ParseEntry(std::string_view entry, std::string& problem) {
    MicrophoneDescription mic;
    std::vector<std::string_view> seen;
    for (std::string_view field : Split(entry, ',')) {
        field = Trimmed(field);
        const size_t equals = field.find('=');
        if (equals == std::string_view::npos) {
            problem = "field \"" + std::string(field) + "\" is not key=value";
            return std::nullopt;
        }
        const std::string_view key = Trimmed(field.substr(0, equals));
        // A repeated key is refused even when both values are valid; `seen` holds views into
        // `entry`, which outlives the loop.
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            problem = "key \"" + std::string(key) + "\" given twice";
            return std::nullopt;
        }
        seen.push_back(key);
        // ApplyField returns an empty string on success, so `problem` is cleared for each good
        // field and non-empty only when returning nullopt.
        problem = ApplyField(key, Trimmed(field.substr(equals + 1)), mic);
        if (!problem.empty())
            return std::nullopt;
    }
    if (mic.friendlyName.empty()) {
        problem = "no name";
        return std::nullopt;
    }
    return mic;
}

} // namespace

// Entries are separated by ';'. Blank entries are skipped but still counted, so the number in a
// message is the entry's position: with "name=a;;bogus", "bogus" is reported as entry 3.
std::vector<MicrophoneDescription> ParseVirtualMicrophones(
    const std::string& entries, std::ostream& errors) {
    std::vector<MicrophoneDescription> microphones;
    int entryNumber = 0;
    for (std::string_view entry : Split(entries, ';')) {
        ++entryNumber;
        if (Trimmed(entry).empty())
            continue;
        std::string problem;
        std::optional<MicrophoneDescription> mic = ParseEntry(entry, problem);
        if (!mic) {
            errors << "CAMLARK_VIRTUAL_MICROPHONES: entry " << entryNumber << " (\"" << entry
                   << "\") skipped: " << problem << "\n";
            continue;
        }
        // The index counts accepted microphones, not entries, so skipped entries leave no gap: a
        // bad first entry followed by "name=Mic" gives devicePath "virtual-microphone:0" and
        // identity "virtual-microphone:0:Mic".
        const std::string index = std::to_string(microphones.size());
        mic->kind = MicrophoneDescription::Kind::Virtual;
        // Applied after parsing, so "description=" with an empty value also gets the default.
        if (mic->description.empty())
            mic->description = kDefaultDescription;
        mic->devicePath = "virtual-microphone:" + index;
        mic->identity = "virtual-microphone:" + index + ":" + mic->friendlyName;
        microphones.push_back(std::move(*mic));
    }
    return microphones;
}

} // namespace platform::media
