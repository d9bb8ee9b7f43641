/*
 * Turns the CAMLARK_EMULATED_V4L2 text into CameraConfig values. ParseCameras splits entries on
 * ';' and gives each one to ParseEntry. ParseEntry maps its fields, takes each known key out with
 * Take, and builds formats, the current mode and the refused modes in that order. Because
 * ParseCurrent and ParseRefused check modes against the formats already added, formats must be
 * added first. Any key left over makes the entry invalid, and an invalid entry is reported and
 * skipped.
 */
#include "platform/testing/v4l2_emulator/camera_config.h"

#include <charconv>
#include <map>
#include <sstream>

namespace v4l2_emulator {
namespace {

// Splits with getline: "a;;b" gives "a", "", "b"; a trailing separator adds no empty part, and
// empty text gives none.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    return parts;
}

std::optional<uint32_t> Number(const std::string& text, int base = 10) {
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value, base);
    // The whole text must be digits of `base`: "12a", "" and values over the uint32_t range give
    // nothing.
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// "WxH" into width and height, both above zero.
bool ParseSize(const std::string& text, uint32_t& width, uint32_t& height) {
    const size_t cross = text.find('x');
    if (cross == std::string::npos)
        return false;
    std::optional<uint32_t> w = Number(text.substr(0, cross));
    std::optional<uint32_t> h = Number(text.substr(cross + 1));
    // Besides being above zero, the width must be even: "641x480" is refused.
    if (!w || !h || *w == 0 || *h == 0 || *w % 2 != 0)
        return false;
    width = *w;
    height = *h;
    return true;
}

// "WxH@30/15": a size and its rates, fastest first.
std::optional<FrameSize> ParseFrameSize(const std::string& text) {
    const size_t at = text.find('@');
    FrameSize size;
    if (at == std::string::npos || !ParseSize(text.substr(0, at), size.width, size.height))
        return std::nullopt;
    // "640x480@30/15" gives intervals 1/30 and 1/15. A missing or empty rate such as "@" or
    // "30//15" refuses the whole size.
    for (const std::string& rate : Split(text.substr(at + 1), '/')) {
        std::optional<uint32_t> fps = Number(rate);
        if (!fps || *fps == 0)
            return std::nullopt;
        size.intervals.push_back({ 1, *fps });
    }
    if (size.intervals.empty())
        return std::nullopt;
    return size;
}

std::optional<PixelFormat> ParseFormat(uint32_t fourcc, const std::string& text) {
    PixelFormat format { fourcc, {} };
    // Runs of blanks leave empty items that are skipped; one bad size refuses the whole format.
    for (const std::string& item : Split(text, ' ')) {
        if (item.empty())
            continue;
        std::optional<FrameSize> size = ParseFrameSize(item);
        if (!size)
            return std::nullopt;
        format.sizes.push_back(*size);
    }
    if (format.sizes.empty())
        return std::nullopt;
    return format;
}

// Only YUYV and MJPG can be named, so current and refuse never choose the Bayer format.
std::optional<uint32_t> FourCcOf(const std::string& name) {
    if (name == "YUYV")
        return kYuyv;
    if (name == "MJPG")
        return kMjpeg;
    return std::nullopt;
}

bool HasSize(const PixelFormat& format, uint32_t width, uint32_t height) {
    for (const FrameSize& size : format.sizes) {
        if (size.width == width && size.height == height)
            return true;
    }
    return false;
}

// Reads the current format, "YUYV:640x480", into `config`; false when the camera lacks it.
bool ParseCurrent(const std::string& text, CameraConfig& config) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    std::optional<uint32_t> fourcc = FourCcOf(text.substr(0, colon));
    uint32_t width = 0;
    uint32_t height = 0;
    if (!fourcc || !ParseSize(text.substr(colon + 1), width, height))
        return false;
    // The mode must be one the camera lists: "MJPG:800x600" fails unless mjpeg offers 800x600.
    // `config` changes only on success.
    const PixelFormat* format = FindFormat(config, *fourcc);
    if (!format || !HasSize(*format, width, height))
        return false;
    config.currentFourcc = *fourcc;
    config.currentWidth = width;
    config.currentHeight = height;
    return true;
}

// The modes of `text` (blank-separated FORMAT:WxH) into config.refused.
bool ParseRefused(const std::string& text, CameraConfig& config) {
    for (const std::string& mode : Split(text, ' ')) {
        if (mode.empty())
            continue;
        // Parsed into a copy so that config's current mode stays as it was; a refused mode keeps
        // no intervals.
        CameraConfig probe = config;
        if (!ParseCurrent(mode, probe))
            return false;
        config.refused.push_back(
            { probe.currentFourcc, { probe.currentWidth, probe.currentHeight, {} } });
    }
    return true;
}

// The entry's fields by key; nothing when a field is not key=value or a key comes twice.
std::optional<std::map<std::string, std::string>> Fields(const std::string& entry) {
    std::map<std::string, std::string> fields;
    for (const std::string& field : Split(entry, ',')) {
        const size_t equals = field.find('=');
        if (equals == std::string::npos)
            return std::nullopt;
        // A key given twice refuses the entry. Only the first '=' splits, so a value may contain
        // '='. An empty field, as in "a=1,,b=2", has none and refuses it too.
        if (!fields.emplace(field.substr(0, equals), field.substr(equals + 1)).second)
            return std::nullopt;
    }
    return fields;
}

// Takes field `key` out of `fields`, or `fallback` when it is not there.
std::string Take(std::map<std::string, std::string>& fields, const std::string& key,
    const std::string& fallback = {}) {
    auto it = fields.find(key);
    if (it == fields.end())
        return fallback;
    std::string value = it->second;
    fields.erase(it);
    return value;
}

bool TakeCount(std::map<std::string, std::string>& fields, const std::string& key, uint32_t& out) {
    // A missing key counts as 0, that is never; a key with an empty value is refused.
    std::optional<uint32_t> value = Number(Take(fields, key, "0"));
    if (!value)
        return false;
    out = *value;
    return true;
}

bool AddFormat(CameraConfig& config, uint32_t fourcc, const std::string& text) {
    if (text == "none")
        return true;
    std::optional<PixelFormat> format = ParseFormat(fourcc, text);
    if (!format)
        return false;
    config.formats.push_back(*format);
    return true;
}

// One camera from its entry, or the reason it is refused.
std::optional<CameraConfig> ParseEntry(const std::string& entry, int number, std::string& why) {
    // Known keys are taken out of this map one by one, so whatever is left at the end is unknown.
    std::optional<std::map<std::string, std::string>> fields = Fields(entry);
    if (!fields) {
        why = "a field is not key=value, or a key comes twice";
        return std::nullopt;
    }
    CameraConfig config;
    config.card = Take(*fields, "card");
    config.driver = Take(*fields, "driver", config.driver);
    const std::string n = std::to_string(number);
    // `number` counts only accepted cameras: after one skipped entry, the next good one is still 1
    // and gets bus usb-0000:00:14.0-1.
    config.busInfo = Take(*fields, "bus", "usb-0000:00:14.0-" + n);
    config.byPath = Take(*fields, "by-path", "pci-0000:00:14.0-usb-0:" + n + ":1.0");
    if (config.byPath == "none")
        config.byPath.clear();
    config.byId = Take(*fields, "by-id");
    config.serial = Take(*fields, "serial");
    // At most 31 characters, so a longer card name is refused instead of cut.
    if (config.card.empty() || config.card.size() >= 32) {
        why = "card must have 1 to 31 characters";
        return std::nullopt;
    }
    // Formats are added as YUYV, MJPEG, Bayer, so the default current mode is YUYV's first size
    // unless yuyv=none.
    if (!AddFormat(config, kYuyv, Take(*fields, "yuyv", kDefaultYuyvModes))
        || !AddFormat(config, kMjpeg, Take(*fields, "mjpeg", kDefaultMjpegModes))
        || !AddFormat(config, kBayerBggr, Take(*fields, "bayer", "none"))
        || config.formats.empty()) {
        why = "a format's sizes are not WxH@fps/fps..., or no format is left";
        return std::nullopt;
    }
    const PixelFormat& first = config.formats.front();
    config.currentFourcc = first.fourcc;
    config.currentWidth = first.sizes.front().width;
    config.currentHeight = first.sizes.front().height;
    const std::string current = Take(*fields, "current");
    if (!current.empty() && !ParseCurrent(current, config)) {
        why = "current names a format and size the camera does not offer";
        return std::nullopt;
    }
    const std::string colour = Take(*fields, "colour");
    if (!colour.empty()) {
        // Exactly six hex digits: "ff8000" gives 0xFF8000, while "fff" and "0ff80000" are refused.
        config.colour = colour.size() == 6 ? Number(colour, 16) : std::nullopt;
        if (!config.colour) {
            why = "colour is not RRGGBB";
            return std::nullopt;
        }
    }
    if (!TakeCount(*fields, "corrupt", config.corruptEvery)
        || !TakeCount(*fields, "broken", config.brokenEvery)
        || !TakeCount(*fields, "fail", config.failEvery)
        || !TakeCount(*fields, "fail-from", config.failFrom)) {
        why = "corrupt, broken, fail and fail-from take a count";
        return std::nullopt;
    }
    config.group = Take(*fields, "group", config.group);
    const std::string denied = Take(*fields, "denied", "0");
    if (denied != "0" && denied != "1") {
        why = "denied is 0 or 1";
        return std::nullopt;
    }
    config.denied = denied == "1";
    const std::string controls = Take(*fields, "controls", "uvc");
    if (controls != "uvc" && controls != "none") {
        why = "controls is uvc or none";
        return std::nullopt;
    }
    config.controls = controls == "uvc";
    // Parsed after the formats and the current mode, because each refused mode must be one the
    // camera offers.
    if (!ParseRefused(Take(*fields, "refuse"), config)) {
        why = "refuse names a format and size the camera does not offer";
        return std::nullopt;
    }
    if (!fields->empty()) {
        // The map is ordered, so the reported key is the alphabetically first one left.
        why = "unknown key " + fields->begin()->first;
        return std::nullopt;
    }
    return config;
}

} // namespace

// The pointer points into config.formats and is valid only while that vector is left unchanged.
const PixelFormat* FindFormat(const CameraConfig& config, uint32_t fourcc) {
    for (const PixelFormat& format : config.formats) {
        if (format.fourcc == fourcc)
            return &format;
    }
    return nullptr;
}

std::vector<CameraConfig> ParseCameras(const std::string& text, std::ostream& errors) {
    std::vector<CameraConfig> cameras;
    for (const std::string& entry : Split(text, ';')) {
        // Empty entries, from ";;" or a trailing ';', are skipped without a message.
        if (entry.empty())
            continue;
        std::string why;
        const int number = static_cast<int>(cameras.size()) + 1;
        if (std::optional<CameraConfig> camera = ParseEntry(entry, number, why))
            cameras.push_back(std::move(*camera));
        else
            errors << "emulated V4L2 camera skipped (" << why << "): " << entry << "\n";
    }
    return cameras;
}

} // namespace v4l2_emulator
