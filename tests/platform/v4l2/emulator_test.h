// The fixture of the tests that need the V4L2 emulator preloaded: skipped, with the reason, when
// it is not.
#pragma once

#include <gtest/gtest.h>

#include "platform/testing/v4l2_emulator/emulated_v4l2_cameras.h"

class EmulatorTest : public testing::Test {
protected:
    void SetUp() override {
        if (!platform::testing::IsV4l2EmulatorLoaded())
            GTEST_SKIP() << "the V4L2 emulator is not preloaded";
    }
};
