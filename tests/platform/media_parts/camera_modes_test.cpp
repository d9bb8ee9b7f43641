// A camera's modes: the modes= list of a virtual camera, the sizes and rates taken from a V4L2
// range, the media types that carry a mode, and the mode chosen for a camera.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/media/camera_modes.h"
#include "platform/media/guids.h"
#include "platform/media/v4l2/v4l2_ranges.h"

namespace {

using namespace platform::media;

// Turns a mode into one string, format:WxH@numerator/denominator, so a whole mode is compared in
// one EXPECT_EQ. For example, MJPEG at 1920x1080 and 30/1 gives "MJPEG:1920x1080@30/1".
std::string Named(const CaptureMode& mode) {
    return mode.format + ":" + std::to_string(mode.width) + "x" + std::to_string(mode.height) + "@"
        + std::to_string(mode.fpsNumerator) + "/" + std::to_string(mode.fpsDenominator);
}

// Keeps the modes in their order, so comparing the result also checks the order that the parser or
// OfferedModes gives.
std::vector<std::string> Named(const std::vector<CaptureMode>& modes) {
    std::vector<std::string> names;
    for (const CaptureMode& mode : modes)
        names.push_back(Named(mode));
    return names;
}

// The list's entries share the comma with the fields. A leading space before an entry is accepted,
// and pattern=ball after the list is read as a field again. The V4L2 codes MJPG and YUYV come back
// as the names MJPEG and YUY2. A rate of 30 becomes 30/1, and a camera given only a size gets YUY2
// at 30/1.
TEST(VirtualCameraModesTest, AModesListIsOfferedInItsOrderAndTheFirstIsTheStartingMode) {
    std::ostringstream errors;
    const std::vector<CameraDescription> cameras = ParseVirtualCameras(
        "name=Desk,modes=MJPG:1920x1080@30, YUYV:640x480@15,RGB24:320x240@5,pattern=ball;"
        "name=Plain,size=320x240",
        errors);
    EXPECT_EQ(errors.str(), "");
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(Named(OfferedModes(cameras[0])),
        (std::vector<std::string> {
            "MJPEG:1920x1080@30/1", "YUY2:640x480@15/1", "RGB24:320x240@5/1" }));
    EXPECT_EQ(Named(cameras[0].mode), "MJPEG:1920x1080@30/1");
    EXPECT_EQ(cameras[0].pattern, "ball") << "a field after the list is a field again";
    EXPECT_EQ(Named(OfferedModes(cameras[1])), (std::vector<std::string> { "YUY2:320x240@30/1" }))
        << "a camera without a list offers its one mode";
}

// A format can be given by name (MJPEG, YUY2) or by V4L2 code (JPEG, BGR3). JPEG and MJPEG both
// come back as MJPEG, and BGR3 comes back as RGB24.
TEST(VirtualCameraModesTest, AModesListNamesAFormatByItsNameOrByItsV4l2Code) {
    std::ostringstream errors;
    const std::vector<CameraDescription> cameras = ParseVirtualCameras(
        "name=Desk,modes=MJPEG:640x480@30,JPEG:640x480@15,BGR3:320x240@5,YUY2:320x240@30", errors);
    EXPECT_EQ(errors.str(), "");
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(Named(OfferedModes(cameras[0])),
        (std::vector<std::string> { "MJPEG:640x480@30/1", "MJPEG:640x480@15/1", "RGB24:320x240@5/1",
            "YUY2:320x240@30/1" }));
    std::ostringstream refused;
    // NV12 is a known pixel format, yet a virtual camera refuses it. One bad mode drops the whole
    // camera, so the result is empty.
    EXPECT_TRUE(ParseVirtualCameras("name=A,modes=NV12:640x480@30", refused).empty())
        << "a virtual camera offers YUY2, RGB24 and MJPEG only";
    EXPECT_NE(refused.str().find("bad mode \"NV12:640x480@30\""), std::string::npos)
        << refused.str();
}

TEST(VirtualCameraModesTest, AMalformedModesListSkipsTheEntryAndSaysWhy) {
    // Each case pairs an entry with text that must appear in the errors. The cases are a mode with
    // no rate, an unknown code, a trailing comma (an empty mode), a zero width, and a list mixed
    // with size. In every case the camera is dropped, not just its bad mode.
    const struct {
        const char* entry;
        const char* reason;
    } cases[] = {
        { "name=A,modes=MJPG:1920x1080", "bad mode \"MJPG:1920x1080\"" },
        { "name=A,modes=H264:640x480@30", "bad mode \"H264:640x480@30\"" },
        { "name=A,modes=YUYV:640x480@30,", "bad mode \"\"" },
        { "name=A,modes=YUYV:0x480@30", "bad mode" },
        { "name=A,size=640x480,modes=YUYV:640x480@30", "modes given with size, fps or format" },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.entry);
        std::ostringstream errors;
        EXPECT_TRUE(ParseVirtualCameras(item.entry, errors).empty());
        // The test looks for a substring, so the message may carry more around the reason.
        EXPECT_NE(errors.str().find(item.reason), std::string::npos) << errors.str();
    }
}

// The range is read as width from, to, step, then height from, to, step. The two ends are offered
// largest first. 800x600 is reached because 800-160=640=20*32 and 600-120=480=60*8. 352x288 is
// reached because 192=6*32 and 168=21*8. 176 is missed because 176-160=16 is not a multiple of 32.
TEST(V4l2RangesTest, ASizeRangeOffersItsEndsAndTheCommonSizesItsStepsReach) {
    // Widths from 160 in steps of 32 miss 176; 1920x1080 and 1280x960 lie outside.
    EXPECT_EQ(SizesInRange({ 160, 1280, 32, 120, 720, 8 }),
        (std::vector<std::pair<int, int>> {
            { 1280, 720 }, { 800, 600 }, { 640, 480 }, { 352, 288 }, { 320, 240 }, { 160, 120 } }));
    // A range whose ends meet, with a step of 1, offers that one size.
    EXPECT_EQ(SizesInRange({ 640, 640, 1, 480, 480, 1 }),
        (std::vector<std::pair<int, int>> { { 640, 480 } }));
}

TEST(V4l2RangesTest, ARateRangeOffersItsEndsAndTheCommonRatesItsStepsReach) {
    // Renders each interval as numerator/denominator. An empty step ({}) stands for a continuous
    // range. In the stepwise case, 1/30 is 2/60 and is reached, while 1/25 would be 2.4/60 and is
    // not.
    const auto rates = [](FrameInterval shortest, FrameInterval longest, FrameInterval step) {
        std::vector<std::string> names;
        for (const FrameInterval& interval : IntervalsInRange(shortest, longest, step))
            names.push_back(
                std::to_string(interval.numerator) + "/" + std::to_string(interval.denominator));
        return names;
    };
    // Continuous from 1/30 to 1/1 second.
    EXPECT_EQ(rates({ 1, 30 }, { 1, 1 }, {}),
        (std::vector<std::string> {
            "1/30", "1/25", "1/24", "1/20", "1/15", "1/10", "1/5", "1/1" }));
    // Stepwise from 1/60 in steps of 1/60 up to 1/5: 1/30, 1/20, 1/15, 1/10 and 1/5 are reached,
    // 1/50, 1/25 and 1/24 are not.
    EXPECT_EQ(rates({ 1, 60 }, { 1, 5 }, { 1, 60 }),
        (std::vector<std::string> { "1/60", "1/30", "1/20", "1/15", "1/10", "1/5" }));
    // A range stated as 1001/30000 (29.97) keeps its own ends.
    EXPECT_EQ(
        rates({ 1001, 30000 }, { 1001, 30000 }, {}), (std::vector<std::string> { "1001/30000" }));
}

TEST(ModeMediaTypeTest, AModeGoesIntoAMediaTypeAndComesBackTheSame) {
    // NV12 at 30000/1001 is included: a media type carries any format in the pixel table, unlike a
    // virtual camera's list.
    const CaptureMode modes[] = {
        { "MJPEG", 1920, 1080, 30, 1 },
        { "YUY2", 640, 480, 15, 1 },
        { "RGB24", 320, 240, 5, 1 },
        { "NV12", 1280, 720, 30000, 1001 },
    };
    for (const CaptureMode& mode : modes) {
        SCOPED_TRACE(Named(mode));
        AM_MEDIA_TYPE type = MediaTypeOfMode(mode);
        ASSERT_NE(type.pbFormat, nullptr);
        const auto* block = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
        EXPECT_EQ(block->bmiHeader.biWidth, mode.width);
        EXPECT_EQ(block->bmiHeader.biHeight, mode.height);
        // AvgTimePerFrame is in 100 ns units, computed as 10000000*denominator/numerator with
        // integer division. At 30/1 that gives 333333, and at 30000/1001 it gives 333666.
        EXPECT_EQ(block->AvgTimePerFrame, 10000000LL * mode.fpsDenominator / mode.fpsNumerator);
        const std::optional<CaptureMode> back = ModeOfMediaType(type);
        ASSERT_TRUE(back);
        EXPECT_TRUE(IsSameMode(*back, mode)) << Named(*back);
        // Each type from MediaTypeOfMode owns a format block, which FreeMediaType releases, so
        // every one built here is freed.
        FreeMediaType(type);
    }
    // The subtypes are the media framework's own: YUYV is YUY2 there.
    AM_MEDIA_TYPE mjpeg = MediaTypeOfMode({ "MJPEG", 640, 480, 30, 1 });
    AM_MEDIA_TYPE yuy2 = MediaTypeOfMode({ "YUY2", 640, 480, 30, 1 });
    EXPECT_EQ(mjpeg.subtype, MEDIASUBTYPE_MJPG);
    EXPECT_EQ(yuy2.subtype, MEDIASUBTYPE_YUY2);
    FreeMediaType(mjpeg);
    FreeMediaType(yuy2);
    // A zero-initialised type has a null pbFormat, so ModeOfMediaType must give no mode rather
    // than read the block.
    AM_MEDIA_TYPE none {};
    EXPECT_FALSE(ModeOfMediaType(none)) << "a type without a format block describes no mode";
}

TEST(ChosenModeTest, ACameraIsPutIntoItsChosenModeOnlyWhileItOffersIt) {
    std::ostringstream errors;
    std::vector<CameraDescription> cameras = ParseVirtualCameras(
        "name=A,modes=YUYV:640x480@30,MJPG:1280x720@30;name=B,modes=YUYV:640x480@30", errors);
    // The chosen modes are kept by camera identity in a store that outlives a test. Clearing it
    // before and after stops other tests' choices from leaking in and out.
    ForgetChosenModes();
    KeepChosenMode(cameras[0].identity, { "MJPEG", 1280, 720, 30, 1 });
    KeepChosenMode(cameras[1].identity, { "MJPEG", 1280, 720, 30, 1 });
    // Applies each kept mode only where the camera's own list offers it. B keeps its starting
    // mode.
    ApplyChosenModes(cameras);
    ForgetChosenModes();
    EXPECT_EQ(Named(cameras[0].mode), "MJPEG:1280x720@30/1");
    EXPECT_EQ(Named(cameras[1].mode), "YUY2:640x480@30/1") << "B does not offer that mode";
}

} // namespace
