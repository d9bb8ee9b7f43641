// The virtual cameras named in CAMLARK_VIRTUAL_CAMERAS.
#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "platform/media/camera_list.h"
#include "platform/media/pixel_formats.h"

namespace platform::media {
namespace {

// Given to every camera whose entry sets no description.
constexpr const char* kDefaultDescription = "Camlark virtual camera";
// Upper bounds for PositiveNumber, on sides and on frames a second.
constexpr int kLargestSide = 16384;
constexpr int kFastestFps = 1000;

// The test patterns videotestsrc draws.
constexpr std::array<std::string_view, 27> kPatterns = { "smpte", "snow", "black", "white", "red",
    "green", "blue", "checkers-1", "checkers-2", "checkers-4", "checkers-8", "circular", "blink",
    "smpte75", "zone-plate", "gamut", "chroma-zone-plate", "solid-color", "ball", "smpte100", "bar",
    "pinwheel", "spokes", "gradient", "colors", "smpte-rp-219", "flash" };

// The formats a virtual camera offers.
constexpr std::array<std::string_view, 3> kFormats = { "YUY2", "RGB24", "MJPEG" };

std::string_view Trimmed(std::string_view text) {
    // A text made only of spaces and tabs gives an empty view.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Always returns at least one part and keeps empty ones: "a,,b" gives a, empty, b, and "" gives
// one empty part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// A whole decimal number in 1..largest, or nothing.
std::optional<int> PositiveNumber(std::string_view text, int largest) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must parse: from_chars takes no '+' and no spaces, and "0", "-3" and "30fps"
    // all fail.
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > largest)
        return std::nullopt;
    return value;
}

template <size_t N>
bool IsOneOf(std::string_view value, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), value) != names.end();
}

// A format of a modes list: by its name, or by its V4L2 code (MJPG for MJPEG, YUYV for YUY2).
std::string ModeFormat(std::string_view text) {
    // A text PixelFormatNamed accepts is kept as it is. Otherwise it is looked up as a
    // four-character code, and an unknown text comes back unchanged so ParseMode rejects it
    // against kFormats.
    if (PixelFormatNamed(text))
        return std::string(text);
    return FormatNameOfFourCc(FourCcOfText(text)).value_or(std::string(text));
}

// One FORMAT:WxH@fps of a modes list, or nothing.
std::optional<CaptureMode> ParseMode(std::string_view text) {
    const size_t colon = text.find(':');
    const size_t cross = text.find('x');
    const size_t at = text.find('@');
    // The first ':', 'x' and '@' must come in that order. "YUY2:640x480@30" splits into YUY2, 640,
    // 480 and 30, and gives 30/1 frames a second.
    if (colon == std::string_view::npos || cross == std::string_view::npos
        || at == std::string_view::npos || !(colon < cross && cross < at))
        return std::nullopt;
    const std::string format = ModeFormat(text.substr(0, colon));
    const auto width = PositiveNumber(text.substr(colon + 1, cross - colon - 1), kLargestSide);
    const auto height = PositiveNumber(text.substr(cross + 1, at - cross - 1), kLargestSide);
    const auto fps = PositiveNumber(text.substr(at + 1), kFastestFps);
    if (!IsOneOf(format, kFormats) || !width || !height || !fps)
        return std::nullopt;
    return CaptureMode { format, *width, *height, *fps, 1 };
}

// Applies one key=value field to `camera`; an empty result, or the reason it is malformed.
std::string ApplyField(std::string_view key, std::string_view value, CameraDescription& camera) {
    if (key == "name") {
        if (value.empty())
            return "empty name";
        camera.friendlyName = std::string(value);
    } else if (key == "description") {
        camera.description = std::string(value);
    } else if (key == "size") {
        const size_t cross = value.find('x');
        // A size without 'x', or with a bad width, fails before the height is read; "640x" fails
        // on its empty height.
        const auto width = cross == std::string_view::npos
            ? std::nullopt
            : PositiveNumber(value.substr(0, cross), kLargestSide);
        const auto height
            = width ? PositiveNumber(value.substr(cross + 1), kLargestSide) : std::nullopt;
        if (!height)
            return "bad size \"" + std::string(value) + "\" (WIDTHxHEIGHT)";
        camera.mode.width = *width;
        camera.mode.height = *height;
    } else if (key == "fps") {
        const auto fps = PositiveNumber(value, kFastestFps);
        if (!fps)
            return "bad fps \"" + std::string(value) + "\"";
        camera.mode.fpsNumerator = *fps;
        camera.mode.fpsDenominator = 1;
    } else if (key == "pattern") {
        if (!IsOneOf(value, kPatterns))
            return "unknown pattern \"" + std::string(value) + "\"";
        camera.pattern = std::string(value);
    } else if (key == "format") {
        if (!IsOneOf(value, kFormats))
            return "bad format \"" + std::string(value) + "\" (YUY2, RGB24 or MJPEG)";
        camera.mode.format = std::string(value);
    } else if (key == "modes") {
        for (std::string_view text : Split(value, ',')) {
            const std::optional<CaptureMode> mode = ParseMode(Trimmed(text));
            // One bad mode rejects the whole field.
            if (!mode)
                return "bad mode \"" + std::string(Trimmed(text)) + "\" (FORMAT:WxH@fps)";
            camera.modes.push_back(*mode);
        }
        // Split always yields a part and each failing part returns above, so modes is non-empty
        // here. Its first entry becomes the current mode.
        camera.mode = camera.modes.front();
    } else {
        // Unknown keys reject the entry rather than being ignored.
        return "unknown key \"" + std::string(key) + "\"";
    }
    return {};
}

// The key=value fields of an entry, split by ','; the modes list keeps its own commas: a part
// without '=' after it belongs to it.
std::vector<std::string_view> Fields(std::string_view entry) {
    std::vector<std::string_view> fields;
    bool inModes = false;
    for (std::string_view part : Split(entry, ',')) {
        const bool keyed = part.find('=') != std::string_view::npos;
        // With "modes=YUY2:640x480@30,MJPEG:1280x720@30,fps=5", the second mode has no '=' and
        // joins the modes field, while fps=5 starts a field of its own.
        if (!keyed && inModes) {
            std::string_view& last = fields.back();
            // Widens the last field's view over the original text, commas included; this works
            // because every part views the same entry.
            last = std::string_view(last.data(), size_t(part.data() + part.size() - last.data()));
            continue;
        }
        // Only a modes field goes on absorbing parts. After any other key, a part with no '='
        // stays separate and ParseEntry reports it.
        inModes = keyed && Trimmed(part.substr(0, part.find('='))) == "modes";
        fields.push_back(part);
    }
    return fields;
}

// The camera of one entry, or the reason it is malformed in `problem`.
std::optional<CameraDescription> ParseEntry(std::string_view entry, std::string& problem) {
    CameraDescription camera;
    std::vector<std::string_view> seen;
    for (std::string_view field : Fields(entry)) {
        field = Trimmed(field);
        const size_t equals = field.find('=');
        if (equals == std::string_view::npos) {
            problem = "field \"" + std::string(field) + "\" is not key=value";
            return std::nullopt;
        }
        const std::string_view key = Trimmed(field.substr(0, equals));
        // Keys are compared after trimming, so " name" and "name" count as the same key given
        // twice.
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            problem = "key \"" + std::string(key) + "\" given twice";
            return std::nullopt;
        }
        seen.push_back(key);
        problem = ApplyField(key, Trimmed(field.substr(equals + 1)), camera);
        if (!problem.empty())
            return std::nullopt;
    }
    // Every camera needs a name, whatever other keys it has.
    if (!camera.friendlyName) {
        problem = "no name";
        return std::nullopt;
    }
    const auto given = [&](std::string_view key) {
        return std::find(seen.begin(), seen.end(), key) != seen.end();
    };
    // Checked once all fields are read, since keys may come in any order. modes already sets the
    // current mode, so size, fps or format beside it are refused whichever comes first.
    if (given("modes") && (given("size") || given("fps") || given("format"))) {
        problem = "modes given with size, fps or format";
        return std::nullopt;
    }
    return camera;
}

} // namespace

std::vector<CameraDescription> ParseVirtualCameras(
    const std::string& entries, std::ostream& errors) {
    std::vector<CameraDescription> cameras;
    int entryNumber = 0;
    for (std::string_view entry : Split(entries, ';')) {
        // Blank entries are counted too, so message numbers match positions: in "name=A;;bad" the
        // last is entry 3.
        ++entryNumber;
        entry = Trimmed(entry);
        if (entry.empty())
            continue;
        std::string problem;
        std::optional<CameraDescription> camera = ParseEntry(entry, problem);
        if (!camera) {
            errors << "CAMLARK_VIRTUAL_CAMERAS: entry " << entryNumber << " (\"" << entry
                   << "\") skipped: " << problem << "\n";
            continue;
        }
        // Numbered by cameras kept, so skipped entries leave no gaps: the cameras get virtual:0,
        // virtual:1 and so on.
        const std::string index = std::to_string(cameras.size());
        camera->kind = CameraDescription::Kind::Virtual;
        camera->description = camera->description.value_or(kDefaultDescription);
        camera->devicePath = "virtual:" + index;
        // The identity carries the name as well as the index.
        camera->identity = "virtual:" + index + ":" + *camera->friendlyName;
        cameras.push_back(std::move(*camera));
    }
    return cameras;
}

} // namespace platform::media
