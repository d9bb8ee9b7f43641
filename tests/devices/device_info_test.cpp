// Reading device strings and refreshing the list of device names.
#include "tests/support/camlark_test.h"

namespace camlark::test {
namespace {

class DeviceInfoTest : public CamlarkTest { };

TEST_F(DeviceInfoTest, RefreshListsEveryCameraAndDescribesTheLastOneEnumerated) {
    UseCameras({ Camera("Front", "red"), Camera("Side", "green"), Camera("Rear", "blue") });
    ScriptedUser user;
    CCaptureDialog dialog;
    // Waits until the preview has shown a frame, so the refresh runs while a camera is already
    // streaming.
    WaitForFrames(user, 1);
    // The lambda only runs once RunModal drives the script, inside the dialog's modal loop; Escape
    // then closes the dialog so RunModal can return and the checks below see the dialog's final
    // state.
    user.Do([&] { dialog.RefreshDeviceList(); }).PressEscape();
    RunModal(dialog, user);
    ASSERT_EQ(dialog.m_deviceNames.GetSize(), 3);
    EXPECT_EQ(dialog.m_deviceNames[0], u"Front");
    EXPECT_EQ(dialog.m_deviceNames[1], u"Side");
    EXPECT_EQ(dialog.m_deviceNames[2], u"Rear");
    // The strings follow the enumeration, not the camera being shown.
    EXPECT_EQ(dialog.m_friendlyName, u"Rear");
    EXPECT_EQ(dialog.m_description, u"Test camera Rear");
    // Refreshing does not switch the preview, so the centre is still compared with the colour
    // expected from the camera opened at start-up.
    EXPECT_PRED2(ColoursNear, PaintedCentreColour(), 0xFF0000);
}

TEST_F(DeviceInfoTest, RefreshWithEveryCameraGoneKeepsTheNames) {
    UseCameras({ Camera("Front"), Camera("Rear") });
    ScriptedUser user;
    CCaptureDialog dialog;
    user.Do([&] {
            // All cameras vanish only after start-up has filled the names; the refresh then
            // enumerates nothing.
            UseCameras({});
            dialog.RefreshDeviceList();
        })
        .PressEscape();
    RunModal(dialog, user);
    // An empty enumeration neither clears the two start-up names nor raises a message box.
    ASSERT_EQ(dialog.m_deviceNames.GetSize(), 2);
    EXPECT_EQ(dialog.m_deviceNames[1], u"Rear");
    EXPECT_TRUE(user.messageBoxes().empty());
}

TEST_F(DeviceInfoTest, RefreshFailuresLeaveTheListAndSayWhy) {
    UseCameras({ Camera("Front") });
    struct Case {
        const char* call;
        std::u16string argument;
        const char16_t* text;
    } cases[] = {
        { "CoCreateInstance", u"CLSID_SystemDeviceEnum",
            u"The system can not create an instance of the specified object class." },
        { "IEnumMoniker::Reset", u"",
            u"The system can not reset the enumeration sequence to the beginning." },
    };
    // Each row gets its own user and dialog, so the message boxes and names of one row do not
    // carry into the next.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.call);
        ScriptedUser user;
        CCaptureDialog dialog;
        user.Do([&] {
                UseCameras({ Camera("Other") });
                // The fault covers only this one refresh and is cleared before the camera list is
                // put back; "Other" is present, so a refresh that failed to stop would list it.
                platform::testing::InjectFault(row.call, E_FAIL, { row.argument });
                dialog.RefreshDeviceList();
                platform::testing::ClearFaults();
                UseCameras({ Camera("Front") });
            })
            .PressEscape();
        RunModal(dialog, user);
        EXPECT_EQ(ErrorTexts(user), std::vector<std::u16string> { row.text });
        ASSERT_EQ(dialog.m_deviceNames.GetSize(), 1);
        // "Front" is the start-up list, which shows the failed refresh left the names untouched.
        EXPECT_EQ(dialog.m_deviceNames[0], u"Front");
    }
}

TEST_F(DeviceInfoTest, PropertyValuesAreCopiedWithinTheirBuffer) {
    std::string name127(127, 'N');
    std::string long200(200, 'D');
    VirtualCamera whole = Camera(name127);
    VirtualCamera longer = Camera(long200);
    longer.description = long200;
    VirtualCamera missing = Camera("");
    missing.hasFriendlyName = false;
    missing.description.reset();
    VirtualCamera unbound = Camera("Unbound");
    unbound.bindToStorageFails = true;
    UseCameras({ whole, longer, missing, unbound, Camera("Last") });
    ScriptedUser user;
    CCaptureDialog dialog;
    user.Do([&] { dialog.RefreshDeviceList(); }).PressEscape();
    RunModal(dialog, user);
    // The start-up name pass stopped at the store that cannot be bound; the refresh goes past it.
    EXPECT_EQ(ErrorTexts(user),
        std::vector<std::u16string> { u"The system can not create an instance of IPropertyBag." });
    ASSERT_EQ(dialog.m_deviceNames.GetSize(), 5);
    EXPECT_EQ(dialog.m_deviceNames[0].ToUtf8(), name127);
    // The 200-character value comes back cut to 127 characters, like the 127-character name above
    // that is copied whole.
    EXPECT_EQ(dialog.m_deviceNames[1].ToUtf8(), std::string(127, 'D'));
    // A device with no friendly name gets an empty entry instead of being dropped.
    EXPECT_EQ(dialog.m_deviceNames[2], u"");
    EXPECT_EQ(dialog.m_deviceNames[3], u""); // kept in place, so positions still name devices
    EXPECT_EQ(dialog.m_deviceNames[4], u"Last");
}

} // namespace
} // namespace camlark::test
