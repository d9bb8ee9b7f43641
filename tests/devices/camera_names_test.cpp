// The names a camera is known by: its pixel formats' usual names in Device › Format, and the key
// its kept settings are filed under.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "devices/camera_key.h"
#include "devices/camera_mode_list.h"
#include "platform/com/utf8.h"
#include "platform/media/guids.h"
#include "platform/media/v4l2/v4l2_modes.h"

namespace {

// Builds a subtype by starting from MEDIASUBTYPE_YUY2 and overwriting only Data1 with the four
// characters in memory order. The other GUID fields stay those of YUY2. Only the first four chars
// of the five-element literal are copied, so the terminator is dropped.
GUID FourCcSubtype(const char (&fourcc)[5]) {
    GUID subtype = MEDIASUBTYPE_YUY2;
    std::memcpy(&subtype.Data1, fourcc, 4);
    return subtype;
}

// Each code in the table is turned into the subtype the device filter would give it, and
// PixelFormatName must return the usual name for it. The fixed checks after the loop cover a
// subtype that is not fourcc-shaped, a second code sharing a name, and the fallback for an unknown
// code.
TEST(PixelFormatNameTest, EveryFormatACameraMayOfferHasItsUsualName) {
    // The formats the V4L2 cameras, the emulated and virtual ones and PipeWire's nodes are read in.
    const std::pair<const char*, const char16_t*> formats[] = {
        { "YUYV", u"YUYV 4:2:2" },
        { "MJPG", u"MJPEG" },
        { "RGB3", u"RGB 8-8-8" },
        { "UYVY", u"UYVY 4:2:2" },
        { "YVYU", u"YVYU 4:2:2" },
        { "NV12", u"NV12" },
        { "NV21", u"NV21" },
        { "NV16", u"NV16" },
        { "YU12", u"YUV 4:2:0" },
        { "YV12", u"YVU 4:2:0" },
        { "422P", u"YUV 4:2:2 planar" },
        { "GREY", u"Grey 8-bit" },
        { "Y16 ", u"Grey 16-bit" },
        { "RGBP", u"RGB 5:6:5" },
        { "XR24", u"BGRX 8-8-8-8" },
        { "AR24", u"BGRA 8-8-8-8" },
        { "XB24", u"RGBX 8-8-8-8" },
        { "AB24", u"RGBA 8-8-8-8" },
    };
    // Every key is four characters. "Y16 " keeps its trailing space as its fourth character.
    for (const auto& [fourcc, name] : formats) {
        uint32_t code = 0;
        // Copies the characters in memory order, the same way FourCcSubtype does, so both paths
        // produce the same Data1 bytes.
        std::memcpy(&code, fourcc, 4);
        // ASSERT stops the test at the first unnamed code. Otherwise the dereference of the
        // optional just below would read an empty value.
        ASSERT_TRUE(platform::media::FormatNameOfFourCc(code).has_value())
            << fourcc << " is a format the cameras are read in";
        // The subtype the mode gets: the fourcc of the format's name, as the device filter makes
        // it.
        GUID subtype = MEDIASUBTYPE_YUY2;
        // Round-trips code to name to fourcc. A disagreement between FormatNameOfFourCc and
        // FourCcOfFormatName therefore shows up as a wrong or fallback name, not as a pass.
        subtype.Data1
            = platform::media::FourCcOfFormatName(*platform::media::FormatNameOfFourCc(code));
        // Wrapping the result in std::u16string makes EXPECT_EQ compare characters with `name`,
        // not pointers.
        EXPECT_EQ(std::u16string(PixelFormatName(subtype)), name) << fourcc;
    }
    EXPECT_EQ(std::u16string(PixelFormatName(MEDIASUBTYPE_RGB24)), u"RGB 24-bit");
    // I420 must share YU12's name, "YUV 4:2:0", so both planar 4:2:0 orders look alike in the
    // list.
    EXPECT_EQ(std::u16string(PixelFormatName(FourCcSubtype("I420"))), u"YUV 4:2:0");
    // An unknown code falls back to its own four characters, here "ZZ12" unchanged.
    EXPECT_EQ(std::u16string(PixelFormatName(FourCcSubtype("ZZ12"))), u"ZZ12")
        << "a format without a name shows its four characters";
}

// A camera's property store with the properties it is given.
class Properties : public ComObject<IPropertyBag> {
public:
    // Takes the map by value and moves it in, so each test case's properties are copied once into
    // the bag.
    explicit Properties(std::map<std::u16string, std::u16string> values)
        : values_(std::move(values)) { }
    // Answers E_INVALIDARG for a name it does not hold, which is how CameraKeyOf sees an absent
    // property. A held name comes back as a fresh BSTR; under COM's rule for out VARIANTs the
    // caller frees it. The error-log argument is ignored.
    HRESULT Read(LPCOLESTR name, VARIANT* value, IUnknown*) override {
        // The lookup builds a std::u16string from `name`, so matching is by exact, case-sensitive
        // characters.
        const auto found = values_.find(name);
        if (found == values_.end())
            return E_INVALIDARG;
        value->vt = VT_BSTR;
        value->bstrVal = SysAllocString(found->second.c_str());
        return S_OK;
    }

private:
    std::map<std::u16string, std::u16string> values_;
};

// The expected keys show the order of preference. A by-id link wins even over a PipeWire node, and
// only its last path component is used. Without it, a PipeWire node gives "pipewire " plus the
// node name. A V4L2 camera gives "v4l2 " plus Description and FriendlyName. A virtual camera gives
// "virtual " plus FriendlyName.
TEST(CameraKeyTest, ACameraIsKnownByTheMostStableIdentityItHas) {
    struct Case {
        const char* what;
        std::map<std::u16string, std::u16string> properties;
        const char16_t* key;
    };
    const Case cases[] = {
        { "a V4L2 camera with a serial",
            { { u"FriendlyName", u"HD Webcam" }, { u"Description", u"uvcvideo usb-1" },
                { u"DevicePath", u"/dev/video0" },
                { u"ById", u"/dev/v4l/by-id/usb-Acme_HD_Webcam_SN1-video-index0" } },
            u"by-id usb-Acme_HD_Webcam_SN1-video-index0" },
        { "a V4L2 camera without one",
            { { u"FriendlyName", u"HD Webcam" }, { u"Description", u"uvcvideo usb-1" },
                { u"DevicePath", u"/dev/video0" } },
            u"v4l2 uvcvideo usb-1 HD Webcam" },
        { "a PipeWire node",
            { { u"FriendlyName", u"Studio Camera" }, { u"Description", u"v4l2:/dev/video4" },
                { u"DevicePath", u"v4l2:/dev/video4" },
                { u"PipeWireNode", u"v4l2_input.pci-0000_00_14.0-usb-0_4_1.0" } },
            u"pipewire v4l2_input.pci-0000_00_14.0-usb-0_4_1.0" },
        { "a PipeWire node of a camera with a serial",
            { { u"FriendlyName", u"HD Webcam" }, { u"PipeWireNode", u"v4l2_input.usb-1" },
                { u"ById", u"/dev/v4l/by-id/usb-Acme_HD_Webcam_SN1-video-index0" } },
            u"by-id usb-Acme_HD_Webcam_SN1-video-index0" },
        { "a virtual camera",
            { { u"FriendlyName", u"Desk Camera" }, { u"Description", u"Camlark virtual camera" },
                { u"DevicePath", u"virtual:0" } },
            u"virtual Desk Camera" },
    };
    // Each case gets its own bag, so properties of one case never leak into the next.
    for (const Case& c : cases) {
        Properties* bag = new Properties(c.properties);
        EXPECT_EQ(std::u16string(CameraKeyOf(bag)), c.key) << c.what;
        // The bag is released only after CameraKeyOf has returned and its key has been copied into
        // the u16string.
        bag->Release();
    }
}

} // namespace
