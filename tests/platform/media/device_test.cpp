// The device enumerator: the cameras in order, their properties, bind failures and the rule that
// one filter at a time holds a camera.
#include <gtest/gtest.h>

#include "media_test_support.h"
#include "platform/com/variant.h"

namespace {

using namespace camlark::test;
using platform::testing::VirtualCamera;

class DeviceTest : public ::testing::Test {
protected:
    // Resets the virtual cameras after each test so the list one test sets does not carry into the
    // next.
    ~DeviceTest() override { platform::testing::ResetCameras(); }
};

// The property `name` of `bag` as text, or the read's failure code with the variant untouched.
struct PropertyRead {
    HRESULT result;
    std::u16string text;
    // True when Read left the variant as the caller set it: still VT_BSTR with a null string.
    bool untouched;
};

// The variant is preset to VT_BSTR with a null string so that a Read that fails without writing
// can be told apart from one that writes. Text is copied only when the result is S_OK and a string
// came back, and only a VT_BSTR variant is cleared afterwards.
PropertyRead ReadProperty(IPropertyBag* bag, const char16_t* name) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = nullptr;
    PropertyRead read { bag->Read(name, &value, nullptr), {}, false };
    read.untouched = value.vt == VT_BSTR && value.bstrVal == nullptr;
    if (read.result == S_OK && value.bstrVal)
        read.text.assign(value.bstrVal, SysStringLen(value.bstrVal));
    if (value.vt == VT_BSTR)
        VariantClear(&value);
    return read;
}

TEST_F(DeviceTest, ListsCamerasInOrderWithTheirProperties) {
    // A 200-character name, to show that a long name comes back whole.
    std::string longName(200, 'n');
    VirtualCamera front = Camera("Front Camera");
    front.description = "USB camera";
    front.devicePath = "/dev/v4l/by-path/front";
    VirtualCamera unnamed = Camera("ignored");
    // A camera without a friendly name: reading FriendlyName fails and leaves the variant
    // untouched.
    unnamed.hasFriendlyName = false;
    // Next returns the cameras in the order given here.
    platform::testing::SetVirtualCameras({ front, Camera(longName), unnamed });

    Ref<ICreateDevEnum> devices;
    ASSERT_EQ(Create(CLSID_SystemDeviceEnum, devices), S_OK);
    Ref<IEnumMoniker> enumeration;
    ASSERT_EQ(
        devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, enumeration.receive(), 0),
        S_OK);

    struct Expected {
        PropertyRead name, description, path;
    };
    std::vector<Expected> seen;
    Ref<IMoniker> moniker;
    // The loop ends at the first result other than S_OK, which comes after the third camera.
    while (enumeration->Next(1, moniker.receive(), nullptr) == S_OK) {
        Ref<IPropertyBag> bag;
        ASSERT_EQ(
            moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.receiveVoid()), S_OK);
        seen.push_back({ ReadProperty(bag.get(), u"FriendlyName"),
            ReadProperty(bag.get(), u"Description"), ReadProperty(bag.get(), u"DevicePath") });
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].name.text, u"Front Camera");
    EXPECT_EQ(seen[0].description.text, u"USB camera");
    EXPECT_EQ(seen[0].path.text, u"/dev/v4l/by-path/front");
    EXPECT_EQ(seen[1].name.text, std::u16string(200, u'n'));
    // The long-named camera was given no description, so Read fails with E_INVALIDARG and writes
    // nothing, while its path, also not set, reads virtual:1 as the second camera.
    EXPECT_EQ(seen[1].description.result, E_INVALIDARG);
    EXPECT_TRUE(seen[1].description.untouched);
    EXPECT_EQ(seen[1].path.text, u"virtual:1");
    EXPECT_EQ(seen[2].name.result, E_INVALIDARG);
    EXPECT_TRUE(seen[2].name.untouched);

    // A reset starts the same list again.
    ASSERT_EQ(enumeration->Reset(), S_OK);
    // After Reset, Next starts from the first camera again.
    ASSERT_EQ(enumeration->Next(1, moniker.receive(), nullptr), S_OK);
    Ref<IPropertyBag> bag;
    ASSERT_EQ(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.receiveVoid()), S_OK);
    EXPECT_EQ(ReadProperty(bag.get(), u"FriendlyName").text, u"Front Camera");
}

TEST_F(DeviceTest, NoCameraGivesNoEnumeration) {
    platform::testing::SetVirtualCameras({});
    Ref<ICreateDevEnum> devices;
    ASSERT_EQ(Create(CLSID_SystemDeviceEnum, devices), S_OK);
    Ref<IEnumMoniker> enumeration;
    EXPECT_EQ(
        devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, enumeration.receive(), 0),
        S_FALSE);
    EXPECT_FALSE(enumeration);
}

TEST_F(DeviceTest, BindFailuresOfACamera) {
    VirtualCamera noStore = Camera("No Store");
    // Each bind flag breaks only its own kind of bind: the camera without a store still gives a
    // filter, and the one without a filter still gives a property bag.
    noStore.bindToStorageFails = true;
    VirtualCamera noFilter = Camera("No Filter");
    noFilter.bindToObjectFails = true;
    platform::testing::SetVirtualCameras({ noStore, noFilter });

    Ref<IMoniker> moniker;
    Ref<IPropertyBag> bag;
    Ref<IBaseFilter> filter;
    ASSERT_EQ(MonikerAt(0, moniker), S_OK);
    EXPECT_EQ(
        moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.receiveVoid()), E_FAIL);
    EXPECT_FALSE(bag);
    EXPECT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.receiveVoid()), S_OK);
    ASSERT_EQ(MonikerAt(1, moniker), S_OK);
    // Empties filter so the check below shows that the failed bind wrote nothing into it.
    filter.reset();
    EXPECT_EQ(
        moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.receiveVoid()), E_FAIL);
    EXPECT_FALSE(filter);
    EXPECT_EQ(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.receiveVoid()), S_OK);
}

TEST_F(DeviceTest, OneFilterAtATimeHoldsACamera) {
    platform::testing::SetVirtualCameras({ Camera("Front Camera"), Camera("Rear Camera") });
    Ref<IMoniker> front;
    ASSERT_EQ(MonikerAt(0, front), S_OK);
    Ref<IBaseFilter> first;
    ASSERT_EQ(front->BindToObject(nullptr, nullptr, IID_IBaseFilter, first.receiveVoid()), S_OK);
    // A bound filter holds its camera until the filter itself goes, and the other camera stays
    // free.
    EXPECT_TRUE(platform::testing::IsCameraHeld("Front Camera"));
    EXPECT_FALSE(platform::testing::IsCameraHeld("Rear Camera"));

    // A second filter of the same camera, even from a new enumeration, is refused.
    Ref<IMoniker> again;
    ASSERT_EQ(MonikerAt(0, again), S_OK);
    Ref<IBaseFilter> second;
    EXPECT_EQ(again->BindToObject(nullptr, nullptr, IID_IBaseFilter, second.receiveVoid()),
        VFW_E_DEVICE_IN_USE);
    EXPECT_FALSE(second);
    Ref<IMoniker> rear;
    ASSERT_EQ(MonikerAt(1, rear), S_OK);
    Ref<IBaseFilter> other;
    EXPECT_EQ(rear->BindToObject(nullptr, nullptr, IID_IBaseFilter, other.receiveVoid()), S_OK);

    // The hold lives as long as the filter: here the graph's reference outlives ours.
    {
        Ref<IGraphBuilder> graph;
        ASSERT_EQ(Create(CLSID_FilterGraph, graph), S_OK);
        ASSERT_EQ(graph->AddFilter(first.get(), u"Device Filter"), S_OK);
        // The graph took its own reference in AddFilter, so dropping ours keeps the filter alive,
        // and with it the hold on the camera.
        first.reset();
        EXPECT_TRUE(platform::testing::IsCameraHeld("Front Camera"));
    }
    // The graph's release at the end of the block drops the filter's last reference, which ends
    // the hold, so binding the same moniker again now succeeds.
    EXPECT_FALSE(platform::testing::IsCameraHeld("Front Camera"));
    EXPECT_EQ(again->BindToObject(nullptr, nullptr, IID_IBaseFilter, second.receiveVoid()), S_OK);
}

} // namespace
