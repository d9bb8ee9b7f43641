// The virtual microphones of CAMLARK_VIRTUAL_MICROPHONES and the rule that gives a camera its
// microphone.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/media/microphone_list.h"

namespace platform::media {
namespace {

TEST(VirtualMicrophones, EntriesGiveTheirFieldsAndMalformedOnesAreToldAndSkipped) {
    std::ostringstream errors;
    // Entries are split on ';'. The empty entry between Desk and Plain is skipped without a
    // message but still counted, which makes Loud entry 4. The index in devicePath and identity
    // counts only accepted microphones, so Plain is 1.
    auto microphones = ParseVirtualMicrophones("name=Desk,rate=44100,channels=1,wave=ticks,"
                                               "freq=1000,bus=pci-0000:00:14.0-usb-0:2:1.3;;"
                                               "name=Plain;"
                                               "name=Loud,channels=3;"
                                               "rate=8000;"
                                               "name=A,wave=square;"
                                               "name=B,rate=100;"
                                               "name=C,name=D;"
                                               "name=E,colour=red",
        errors);
    ASSERT_EQ(microphones.size(), 2u);
    const MicrophoneDescription& desk = microphones[0];
    EXPECT_EQ(desk.kind, MicrophoneDescription::Kind::Virtual);
    EXPECT_EQ(desk.friendlyName, "Desk");
    EXPECT_EQ(desk.rate, 44100);
    EXPECT_EQ(desk.channels, 1);
    EXPECT_EQ(desk.wave, "ticks");
    EXPECT_EQ(desk.freq, 1000);
    EXPECT_EQ(desk.busPath, "pci-0000:00:14.0-usb-0:2:1.3");
    EXPECT_EQ(desk.devicePath, "virtual-microphone:0");
    EXPECT_EQ(desk.identity, "virtual-microphone:0:Desk");
    const MicrophoneDescription& plain = microphones[1];
    // With no rate, channels or wave given, Plain gets 48000, 2 and sine.
    EXPECT_EQ(plain.rate, 48000);
    EXPECT_EQ(plain.channels, 2);
    EXPECT_EQ(plain.wave, "sine");
    EXPECT_EQ(plain.description, "Camlark virtual microphone");
    EXPECT_EQ(plain.identity, "virtual-microphone:1:Plain");
    // Refused in turn: channels outside 1 or 2, an entry with no name, a wave other than sine,
    // ticks or silence, a rate outside 8000 to 192000, a repeated key, and an unknown key.
    EXPECT_EQ(errors.str(),
        "CAMLARK_VIRTUAL_MICROPHONES: entry 4 (\"name=Loud,channels=3\") skipped: bad channels "
        "\"3\" (1 or 2)\n"
        "CAMLARK_VIRTUAL_MICROPHONES: entry 5 (\"rate=8000\") skipped: no name\n"
        "CAMLARK_VIRTUAL_MICROPHONES: entry 6 (\"name=A,wave=square\") skipped: bad wave "
        "\"square\" (sine, ticks or silence)\n"
        "CAMLARK_VIRTUAL_MICROPHONES: entry 7 (\"name=B,rate=100\") skipped: bad rate \"100\" "
        "(8000 to 192000)\n"
        "CAMLARK_VIRTUAL_MICROPHONES: entry 8 (\"name=C,name=D\") skipped: key \"name\" given "
        "twice\n"
        "CAMLARK_VIRTUAL_MICROPHONES: entry 9 (\"name=E,colour=red\") skipped: unknown key "
        "\"colour\"\n");
}

TEST(VirtualMicrophones, AreListedAfterTheMachinesFromTheEnvironment) {
    // Clears any override so the lister is used, then swaps the lister for a stub holding one
    // machine microphone.
    SetMicrophoneOverride(std::nullopt);
    SetMicrophoneLister([] {
        MicrophoneDescription machine;
        machine.kind = MicrophoneDescription::Kind::Device;
        machine.friendlyName = "Built-in";
        return std::vector<MicrophoneDescription> { machine };
    });
    // The variable is set only around CurrentMicrophones. The lister is reset with nullptr
    // afterwards, so neither leaks into later tests.
    setenv("CAMLARK_VIRTUAL_MICROPHONES", "name=Virtual", 1);
    std::vector<MicrophoneDescription> listed = CurrentMicrophones();
    unsetenv("CAMLARK_VIRTUAL_MICROPHONES");
    SetMicrophoneLister(nullptr);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].friendlyName, "Built-in");
    EXPECT_EQ(listed[1].friendlyName, "Virtual");
}

// The device is the path up to the port after "usb-0:", with hub chains such as 2.4 kept. A path
// without a USB part gives "".
TEST(UsbDevice, IsThePathWithoutItsInterfaceAndWhatFollows) {
    struct Case {
        const char* path;
        const char* device;
    } cases[] = {
        { "/dev/v4l/by-path/pci-0000:00:14.0-usb-0:2:1.0-video-index0",
            "pci-0000:00:14.0-usb-0:2" },
        { "pci-0000:00:14.0-usb-0:2:1.3", "pci-0000:00:14.0-usb-0:2" },
        { "pci-0000:00:14.0-usb-0:2", "pci-0000:00:14.0-usb-0:2" },
        { "pci-0000:00:14.0-usb-0:2.4:1.0-video-index1", "pci-0000:00:14.0-usb-0:2.4" },
        { "pci-0000:00:14.0-usb-0:2.4", "pci-0000:00:14.0-usb-0:2.4" },
        { "pci-0000:00:1f.3", "" },
        { "virtual:0", "" },
        { "", "" },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(UsbDeviceOf(row.path), row.device);
    }
}

TEST(DefaultMicrophone, IsTheCamerasOwnElseTheDesktopsDefaultElseNone) {
    // Builds a microphone with only the fields the choice reads: bus path and default flag.
    auto mic = [](const char* bus, bool isDefault) {
        MicrophoneDescription one;
        one.busPath = bus;
        one.isDefault = isDefault;
        return one;
    };
    const char* camera = "/dev/v4l/by-path/pci-0000:00:14.0-usb-0:2:1.0-video-index0";
    const auto own = mic("pci-0000:00:14.0-usb-0:2:1.3", false);
    const auto hub = mic("pci-0000:00:14.0-usb-0:2.1:1.3", false);
    const auto desk = mic("pci-0000:00:1f.3", true);
    const auto other = mic("", false);
    struct Case {
        const char* what;
        std::vector<MicrophoneDescription> microphones;
        const char* cameraPath;
        std::optional<size_t> chosen;
    } cases[] = {
        { "own after the default", { desk, other, own }, camera, 2 },
        { "a device behind a hub on the same port is another", { hub, desk }, camera, 1 },
        { "default", { other, desk }, camera, 1 },
        { "a virtual camera has no own", { own, desk }, "virtual:0", 1 },
        { "none", { other, hub }, camera, std::nullopt },
        { "no microphone", {}, camera, std::nullopt },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(DefaultMicrophone(row.microphones, row.cameraPath), row.chosen);
    }
}

} // namespace
} // namespace platform::media
