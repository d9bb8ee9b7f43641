// The one table of pixel formats: whichever way a format is asked for (its name, V4L2's code, the
// media subtype, GStreamer's caps, a mode's media type), the answer is the same format.
#include <gtest/gtest.h>

#include "platform/media/camera_modes.h"
#include "platform/media/pixel_formats.h"

namespace {

using namespace platform::media;

// One table row: the name, the V4L2 code as four characters (padded with a space, as in "Y16 "),
// the GStreamer media type, the caps format and the bits per pixel.
struct Row {
    const char* name;
    const char* v4l2;
    const char* mediaType;
    const char* capsFormat; // nullptr: none
    int bits;
};

// Every format a camera can be read in.
constexpr Row kTaken[] = {
    { "YUY2", "YUYV", "video/x-raw", "YUY2", 16 },
    { "MJPEG", "MJPG", "image/jpeg", nullptr, 24 },
    { "RGB24", "BGR3", "video/x-raw", "BGR", 24 },
    { "RGB", "RGB3", "video/x-raw", "RGB", 24 },
    { "UYVY", "UYVY", "video/x-raw", "UYVY", 16 },
    { "YVYU", "YVYU", "video/x-raw", "YVYU", 16 },
    { "NV12", "NV12", "video/x-raw", "NV12", 12 },
    { "NV21", "NV21", "video/x-raw", "NV21", 12 },
    { "NV16", "NV16", "video/x-raw", "NV16", 16 },
    { "I420", "YU12", "video/x-raw", "I420", 12 },
    { "YV12", "YV12", "video/x-raw", "YV12", 12 },
    { "Y42B", "422P", "video/x-raw", "Y42B", 16 },
    { "GRAY8", "GREY", "video/x-raw", "GRAY8", 8 },
    { "GRAY16_LE", "Y16 ", "video/x-raw", "GRAY16_LE", 16 },
    { "RGB16", "RGBP", "video/x-raw", "RGB16", 16 },
    { "BGRx", "XR24", "video/x-raw", "BGRx", 32 },
    { "BGRA", "AR24", "video/x-raw", "BGRA", 32 },
    { "RGBx", "XB24", "video/x-raw", "RGBx", 32 },
    { "RGBA", "AB24", "video/x-raw", "RGBA", 32 },
};

TEST(PixelFormatsTest, EachWayOfAskingForAFormatGivesTheSameOne) {
    for (const Row& row : kTaken) {
        SCOPED_TRACE(row.name);
        // Pointer equality in the lookups below shows that every way of asking lands on the same
        // table entry, not just an equal one.
        const PixelFormat* format = PixelFormatNamed(row.name);
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(FourCcText(format->v4l2), row.v4l2);
        EXPECT_EQ(format->bitsPerPixel, row.bits);
        EXPECT_EQ(PixelFormatOfV4l2(FourCcOfText(row.v4l2)), format);
        EXPECT_EQ(PixelFormatOfSubtype(format->subtype), format);
        // MJPEG has no caps format. Its null is passed as "", so image/jpeg alone identifies it.
        EXPECT_EQ(PixelFormatOfCaps(row.mediaType, row.capsFormat ? row.capsFormat : ""), format);
        EXPECT_EQ(V4l2NameOfSubtype(format->subtype), row.v4l2);

        // A 640x480 mode at 30/1 in each format must carry the row's subtype and bit count.
        // Samples are fixed-size for every format but MJPEG.
        AM_MEDIA_TYPE type = MediaTypeOfMode({ row.name, 640, 480, 30, 1 });
        const auto* block = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
        EXPECT_EQ(type.subtype, format->subtype);
        EXPECT_EQ(block->bmiHeader.biBitCount, row.bits);
        EXPECT_EQ(bool(type.bFixedSizeSamples), std::string(row.name) != "MJPEG");
        const std::optional<CaptureMode> back = ModeOfMediaType(type);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->format, row.name);
        FreeMediaType(type);
    }
}

// These codes have a title for the user, but FormatNameOfFourCc gives no name for them, so they
// never become a mode.
TEST(PixelFormatsTest, FormatsNamedOnlyForTheUserAreNoModes) {
    const struct {
        const char* v4l2;
        const char16_t* title;
    } cases[] = {
        { "BA81", u"Bayer BGGR 8-bit" },
        { "RGGB", u"Bayer RGGB 8-bit" },
        { "H264", u"H.264" },
        { "RGB4", u"RGB 32-bit" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.v4l2);
        const PixelFormat* format = PixelFormatOfV4l2(FourCcOfText(row.v4l2));
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(std::u16string(format->title), row.title);
        EXPECT_EQ(FormatNameOfFourCc(format->v4l2), std::nullopt);
        // A valid YUY2 type with only its subtype swapped, so the refusal comes from the subtype
        // alone.
        AM_MEDIA_TYPE type = MediaTypeOfMode({ "YUY2", 640, 480, 30, 1 });
        type.subtype = format->subtype;
        EXPECT_FALSE(ModeOfMediaType(type)) << "a mode is only in a format the layer takes";
        FreeMediaType(type);
    }
    // Bayer caps use a lower-case format that maps to the GBRG code. An unknown raw format or an
    // empty one gives nullptr.
    EXPECT_EQ(PixelFormatOfCaps("video/x-bayer", "gbrg")->v4l2, FourCcOfText("GBRG"));
    EXPECT_EQ(PixelFormatOfCaps("video/x-raw", "ABGR64_LE"), nullptr);
    EXPECT_EQ(PixelFormatOfCaps("video/x-raw", ""), nullptr);
}

} // namespace
