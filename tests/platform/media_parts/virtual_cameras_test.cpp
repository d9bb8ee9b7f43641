/*
 * Runs the text parser for virtual cameras. The input is a list of entries separated by
 * semicolons, each made of comma-separated key=value pairs. Problems go to an error stream, one
 * line per rejected entry. Accepted entries are numbered 0, 1, … in order. That number forms the
 * device path "virtual:N", and the identity adds ":name". Keys that are left out take defaults.
 */
#include <gtest/gtest.h>
#include <sstream>

#include "platform/media/camera_list.h"

namespace {

using platform::media::CameraDescription;
using platform::media::ParseVirtualCameras;

TEST(VirtualCameras, ReadsEveryFieldAndFillsTheDefaults) {
    std::ostringstream errors;
    // The first entry sets every key. The second sets only name and pattern, so all its other
    // fields show the defaults.
    const auto cameras = ParseVirtualCameras(
        "name=Front Camera,size=1280x720,fps=15,pattern=ball,format=MJPEG,description=Desk; "
        "name=Rear Camera,pattern=red",
        errors);
    EXPECT_EQ(errors.str(), "");
    ASSERT_EQ(cameras.size(), 2u);

    const CameraDescription& front = cameras[0];
    EXPECT_EQ(front.kind, CameraDescription::Kind::Virtual);
    EXPECT_EQ(front.friendlyName, "Front Camera");
    EXPECT_EQ(front.description, "Desk");
    EXPECT_EQ(front.devicePath, "virtual:0");
    EXPECT_EQ(front.identity, "virtual:0:Front Camera");
    EXPECT_EQ(front.mode.format, "MJPEG");
    EXPECT_EQ(front.mode.width, 1280);
    EXPECT_EQ(front.mode.height, 720);
    EXPECT_EQ(front.mode.fpsNumerator, 15);
    EXPECT_EQ(front.mode.fpsDenominator, 1);
    EXPECT_EQ(front.pattern, "ball");

    const CameraDescription& rear = cameras[1];
    EXPECT_EQ(rear.friendlyName, "Rear Camera");
    // Defaults are YUY2 at 640x480 and 30/1 fps, plus the fixed description shown here.
    EXPECT_EQ(rear.description, "Camlark virtual camera");
    EXPECT_EQ(rear.devicePath, "virtual:1");
    EXPECT_EQ(rear.identity, "virtual:1:Rear Camera");
    EXPECT_EQ(rear.mode.format, "YUY2");
    EXPECT_EQ(rear.mode.width, 640);
    EXPECT_EQ(rear.mode.height, 480);
    EXPECT_EQ(rear.mode.fpsNumerator, 30);
    EXPECT_EQ(rear.mode.fpsDenominator, 1);
    EXPECT_EQ(rear.pattern, "red");
    EXPECT_TRUE(rear.rgbPath);
}

TEST(VirtualCameras, NothingGivesNoCamerasAndNoComplaint) {
    std::ostringstream errors;
    EXPECT_TRUE(ParseVirtualCameras("", errors).empty());
    // Entries that are blank or only spaces are skipped silently rather than reported.
    EXPECT_TRUE(ParseVirtualCameras(" ; ;", errors).empty());
    EXPECT_EQ(errors.str(), "");
}

class MalformedEntry : public testing::TestWithParam<const char*> { };

// Each bad entry sits between two good ones: it is reported and skipped, and the good ones keep
// consecutive indexes.
TEST_P(MalformedEntry, IsReportedAndSkipped) {
    std::ostringstream errors;
    const std::string bad = GetParam();
    const auto cameras = ParseVirtualCameras("name=A;" + bad + ";name=B", errors);
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0].identity, "virtual:0:A");
    EXPECT_EQ(cameras[1].identity, "virtual:1:B");
    const std::string report = errors.str();
    // Entries are counted from 1 in the report, and the rejected one is also quoted verbatim.
    EXPECT_NE(report.find("entry 2"), std::string::npos) << report;
    EXPECT_NE(report.find(bad), std::string::npos) << report;
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
}

// Each entry breaks one rule. Examples: a missing or empty name, a size that is not two positive
// integers joined by x, or an fps that is zero, fractional or empty. Others are a format that is
// not accepted, including a lower-case spelling, an unknown key or pattern, a repeated key, or a
// key with no '='.
INSTANTIATE_TEST_SUITE_P(Entries, MalformedEntry,
    testing::Values("size=640x480", "name=", "name=C,size=640", "name=C,size=0x480",
        "name=C,size=640x480x2", "name=C,size=axb", "name=C,fps=0", "name=C,fps=12.5",
        "name=C,fps=", "name=C,format=NV12", "name=C,format=yuy2", "name=C,colour=red",
        "name=C,pattern=plaid", "name=C,name=D", "name=C,fps"));

} // namespace
