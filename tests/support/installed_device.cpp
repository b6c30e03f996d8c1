/*
 * Has tarvel-device prepare a fresh device for each test, and can add a runtime folder on top.
 */
#include "tests/support/installed_device.h"

#include <sys/stat.h>

#include "tests/support/process_run.h"

void InstalledDeviceTest::SetUp() {
    ASSERT_EQ(RunTool(device, "tarvel-device", {device.root()}).code, 0);
    tarvel = device.Path("Program Files/Tarvel/Tarvel.exe");
}

void RuntimeDeviceTest::SetUp() {
    InstalledDeviceTest::SetUp();
    // A failed ASSERT returns only from the function it stands in, so the base's failure must be
    // asked for here.
    if (HasFatalFailure()) return;
    runtime = Here("run");
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
}
