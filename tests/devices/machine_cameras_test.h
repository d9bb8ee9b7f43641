// The fixture of tests on the machine's cameras, which here are only the emulated V4L2 cameras a
// test makes (and the virtual cameras it sets): nothing from CAMLARK_VIRTUAL_CAMERAS.
#pragma once

#include <QImage>

#include <cstdlib>
#include <string>

#include "platform/testing/v4l2_emulator/emulated_v4l2_cameras.h"
#include "tests/support/camlark_test.h"

namespace camlark::test {

class MachineCamerasTest : public CamlarkTest {
protected:
    void SetUp() override {
        CamlarkTest::SetUp();
        platform::testing::ResetCameras();
        unsetenv("CAMLARK_VIRTUAL_CAMERAS");
    }
    void TearDown() override {
        unsetenv("CAMLARK_VIRTUAL_CAMERAS");
        CamlarkTest::TearDown();
    }
    void RequireEmulator() {
        if (!platform::testing::IsV4l2EmulatorLoaded())
            GTEST_SKIP() << "the V4L2 emulator is not preloaded";
    }
    // The snapshot `name`.bmp in the test's folder.
    QImage Shot(const std::string& name) const {
        return QImage(QString::fromStdString((folder_ / (name + ".bmp")).string()));
    }
    // The mean of the grey levels of the snapshot `name`.bmp, 0 to 255, read at every `step`-th
    // pixel of every `step`-th row; -1 when it cannot be read.
    double MeanBrightness(const std::string& name, int step = 1) const {
        const QImage shot = Shot(name);
        if (shot.isNull())
            return -1;
        double sum = 0;
        long read = 0;
        for (int y = 0; y < shot.height(); y += step) {
            for (int x = 0; x < shot.width(); x += step, ++read)
                sum += qGray(shot.pixel(x, y));
        }
        return sum / static_cast<double>(read);
    }
};

} // namespace camlark::test
