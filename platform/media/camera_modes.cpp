/*
 * Lists and checks the modes a camera offers, and keeps a chosen mode for each camera identity in
 * a map behind a lock. It also converts a CaptureMode to and from a VIDEOINFOHEADER media type.
 * KeepChosenMode records a choice. ApplyChosenModes, called from CurrentCameras, copies the map
 * and moves each camera into an offered mode that matches its choice. IsSameMode is the matching
 * rule throughout, so rates that differ only by rounding count as one mode.
 */
#include "platform/media/camera_modes.h"

#include <cstring>
#include <map>
#include <mutex>
#include <numeric>

#include "platform/com/com.h"
#include "platform/media/guids.h"
#include "platform/media/pixel_formats.h"
#include "platform/media/v4l2/v4l2_mode_list.h"

namespace platform::media {
namespace {

// REFERENCE_TIME counts 100-nanosecond units, so one second is 10,000,000 of them.
constexpr REFERENCE_TIME kUnitsPerSecond = 10000000;

std::mutex chosenLock;
std::map<std::string, CaptureMode>& ChosenModes() {
    static std::map<std::string, CaptureMode> modes;
    return modes;
}

} // namespace

std::vector<CaptureMode> OfferedModes(const CameraDescription& camera) {
    std::vector<CaptureMode> modes;
    // A V4L2 camera without an RGB path is not asked for its modes, so it falls through to its own
    // mode.
    if (camera.kind == CameraDescription::Kind::V4l2 && camera.rgbPath)
        modes = ListV4l2Modes(camera.node);
    else if (camera.kind != CameraDescription::Kind::V4l2)
        modes = camera.modes;
    // The list is never empty, so a camera always offers at least the mode it holds.
    if (modes.empty())
        modes.push_back(camera.mode);
    return modes;
}

std::string RefusalOfMode(const CameraDescription& camera, const CaptureMode& mode) {
    if (camera.kind == CameraDescription::Kind::V4l2)
        return SetV4l2Mode(camera.node, mode);
    for (const CaptureMode& offered : OfferedModes(camera)) {
        if (IsSameMode(offered, mode))
            return {};
    }
    return "the camera does not offer that mode";
}

void KeepChosenMode(const std::string& identity, const CaptureMode& mode) {
    const std::lock_guard hold(chosenLock);
    ChosenModes()[identity] = mode;
}

void ForgetChosenModes() {
    const std::lock_guard hold(chosenLock);
    ChosenModes().clear();
}

void ApplyChosenModes(std::vector<CameraDescription>& cameras) {
    std::map<std::string, CaptureMode> chosen;
    {
        const std::lock_guard hold(chosenLock);
        // Copied under the lock, so OfferedModes, which may query a driver, runs while the lock is
        // released.
        chosen = ChosenModes();
    }
    for (CameraDescription& camera : cameras) {
        const auto found = chosen.find(camera.identity);
        // A camera already in its chosen mode is skipped, which saves a driver query.
        if (found == chosen.end() || IsSameMode(found->second, camera.mode))
            continue;
        for (const CaptureMode& offered : OfferedModes(camera)) {
            if (IsSameMode(offered, found->second)) {
                // The offered entry is taken rather than the stored one, so the camera carries the
                // driver's exact rate fraction. When nothing matches, the camera keeps its current
                // mode.
                camera.mode = offered;
                break;
            }
        }
    }
}

AM_MEDIA_TYPE MediaTypeOfMode(const CaptureMode& mode) {
    // The block belongs to the returned type through pbFormat, and the caller frees it with
    // CoTaskMemFree.
    auto* block = static_cast<VIDEOINFOHEADER*>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
    std::memset(block, 0, sizeof(VIDEOINFOHEADER));
    block->rcSource = { 0, 0, mode.width, mode.height };
    block->rcTarget = block->rcSource;
    // For example, 30/1 gives 10,000,000 * 1 / 30 = 333,333 units per frame. A numerator of 0 is
    // treated as 1.
    block->AvgTimePerFrame = kUnitsPerSecond * mode.fpsDenominator / std::max(mode.fpsNumerator, 1);
    BITMAPINFOHEADER& header = block->bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = mode.width;
    header.biHeight = mode.height;
    header.biPlanes = 1;
    const PixelFormat* format = PixelFormatNamed(mode.format);
    // A format name missing from the table gets 16 bits, BI_RGB and FourCcSubtype(0).
    header.biBitCount = WORD(format ? format->bitsPerPixel : 16);
    header.biCompression = !format || format->subtype == MEDIASUBTYPE_RGB24 ? BI_RGB : format->v4l2;
    // For example, 640x480 at 16 bits gives 614,400 bytes. A compressed format gets the same
    // figure here but a sample size of 0.
    header.biSizeImage = DWORD(mode.width) * DWORD(mode.height) * header.biBitCount / 8;
    AM_MEDIA_TYPE type {};
    type.majortype = MEDIATYPE_Video;
    type.subtype = format ? format->subtype : FourCcSubtype(0);
    type.bFixedSizeSamples = !format || !IsCompressed(*format);
    type.lSampleSize = type.bFixedSizeSamples ? header.biSizeImage : 0;
    type.formattype = FORMAT_VideoInfo;
    type.cbFormat = sizeof(VIDEOINFOHEADER);
    type.pbFormat = reinterpret_cast<BYTE*>(block);
    // For example, 614,400 * 8 * 30 / 1 = 147,456,000 bits per second, capped at UINT32_MAX.
    block->dwBitRate = DWORD(std::min<int64_t>(
        int64_t(header.biSizeImage) * 8 * mode.fpsNumerator / std::max(mode.fpsDenominator, 1),
        UINT32_MAX));
    return type;
}

std::optional<CaptureMode> ModeOfMediaType(const AM_MEDIA_TYPE& type) {
    if (!(type.majortype == MEDIATYPE_Video) || !(type.formattype == FORMAT_VideoInfo)
        || !type.pbFormat || type.cbFormat < sizeof(VIDEOINFOHEADER))
        return std::nullopt;
    const PixelFormat* format = PixelFormatOfSubtype(type.subtype);
    VIDEOINFOHEADER block;
    std::memcpy(&block, type.pbFormat, sizeof block);
    // A negative height (rows top-down) is accepted and made positive below, but a zero height is
    // refused.
    if (!format || !format->name || block.bmiHeader.biWidth <= 0 || block.bmiHeader.biHeight == 0
        || block.AvgTimePerFrame <= 0)
        return std::nullopt;
    // The rate is reduced by the gcd. For example, 333,333 units shares no factor with 10,000,000,
    // so the result is 10,000,000/333,333, which IsSameMode matches to 30/1.
    const int64_t divisor = std::gcd(kUnitsPerSecond, block.AvgTimePerFrame);
    // The numerator is at most 10,000,000 and always fits in an int, so only the denominator needs
    // this check.
    if (block.AvgTimePerFrame / divisor > INT32_MAX)
        return std::nullopt;
    return CaptureMode { format->name, block.bmiHeader.biWidth,
        block.bmiHeader.biHeight < 0 ? -block.bmiHeader.biHeight : block.bmiHeader.biHeight,
        int(kUnitsPerSecond / divisor), int(block.AvgTimePerFrame / divisor) };
}

std::string V4l2NameOfSubtype(const GUID& subtype) {
    const PixelFormat* format = PixelFormatOfSubtype(subtype);
    if (!format || !format->name)
        return {};
    return FourCcText(PixelFormatNamed(format->name)->v4l2);
}

bool IsSameMode(const CaptureMode& a, const CaptureMode& b) {
    // A mode with a denominator of zero or less never matches anything, not even itself.
    if (a.format != b.format || a.width != b.width || a.height != b.height || a.fpsDenominator <= 0
        || b.fpsDenominator <= 0)
        return false;
    const double fpsA = double(a.fpsNumerator) / a.fpsDenominator;
    const double fpsB = double(b.fpsNumerator) / b.fpsDenominator;
    // The tolerance is relative: 10,000,000/333,333 is 30.00003, which lies within 30 * 0.999 and
    // 30 * 1.001.
    return fpsA > fpsB * 0.999 && fpsA < fpsB * 1.001;
}

} // namespace platform::media
