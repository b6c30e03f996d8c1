#include "tests/support/installed_device.h"

#include "tests/support/process_run.h"

void InstalledDeviceTest::SetUp() {
    ASSERT_EQ(RunTool(device, "tarvel-device", {device.root()}).code, 0);
    tarvel = device.Path("Program Files/Tarvel/Tarvel.exe");
}
