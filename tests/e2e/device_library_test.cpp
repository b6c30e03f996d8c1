// The real launcher loads a wheel library from its folder: the library reaches the program's own
// window calls, so one without an entry point gets as far as the program's message.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/process_run.h"
#include "support/temp_device.h"

namespace {

TEST(DeviceLibrary, TheLauncherLoadsAWheelLibraryOfItsFolder) {
    TempDevice device;
    ASSERT_EQ(RunTool(device, "tarvel-device", {device.root()}).code, 0);
    std::filesystem::copy_file(BinPath("standins/HTCAPI-incomplete.dll"), device.Path("Program Files/Tarvel/HTCAPI.dll"));
    std::string script = WriteScript(device, "quit.txt", "wait 500\nquit\n");
    std::string err = device.parent() + "/err.txt";
    StartedProgram launcher({device.Path("Program Files/Tarvel/Tarvel.exe")},
                            DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script}), "", err);
    EXPECT_EQ(launcher.WaitForExit(), 0);
    EXPECT_NE(ReadHostFile(err).find("Unable to find entry point"), std::string::npos) << ReadHostFile(err);
}

}  // namespace
