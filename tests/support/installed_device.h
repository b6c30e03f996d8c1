// A fixture for the tests that run the real programs: a fresh device that tarvel-device has set
// up, and the launcher's path on it.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_device.h"

class InstalledDeviceTest : public ::testing::Test {
protected:
    TempDevice device;
    std::string tarvel;  // the launcher on the device, as a host path

    // A fixture that sets up more calls this first and stops on a fatal failure.
    void SetUp() override;
    // A file of the test's own, beside the device (not on it).
    std::string Here(const std::string& name) const { return device.parent() + "/" + name; }
};

// The same with a runtime folder of the test's own (XDG_RUNTIME_DIR's mode), for what the
// programs keep there.
class RuntimeDeviceTest : public InstalledDeviceTest {
protected:
    std::string runtime;

    void SetUp() override;
};
