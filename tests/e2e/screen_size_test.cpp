// Screen sizes through the real programs: every size TARVEL_SCREEN accepts starts both programs
// and shows a screen of that size; one whose shorter side is below 120 (the programs' display
// scale would be 0) or a side outside 64..8192 is reported and the default 240x320 used.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/picture.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_device.h"

namespace {

const std::string PROGRAM_FOLDER = "Program Files/Tarvel/";

struct ScreenCase {
    const char* setting;
    int width, height;  // the screen the programs show
    bool reported;
};

const ScreenCase CASES[] = {
    {"120x8192", 120, 8192, false}, {"8192x120", 8192, 120, false}, {"120x120", 120, 120, false},
    {"100x200", 240, 320, true},    {"119x640", 240, 320, true},    {"64x8192", 240, 320, true},
    {"240x8193", 240, 320, true},   {"240x320x", 240, 320, true},
};

TEST(ScreenSizes, EachAcceptedSizeRunsBothProgramsAndOthersAreReportedWithTheDefaultUsed) {
    TempDevice device;
    ASSERT_EQ(RunTool(device, "tarvel-device", {device.root()}).code, 0);
    for (const char* program : {"Tarvel.exe", "Settings.exe"}) {
        for (const ScreenCase& row : CASES) {
            SCOPED_TRACE(std::string(program) + " at " + row.setting);
            std::string capture = device.parent() + "/screen.png", errors = device.parent() + "/errors.txt";
            std::filesystem::remove(capture);
            std::string script = WriteScript(device, "screen.txt", "wait 500\ncapture " + capture + "\nquit\n");
            StartedProgram run({device.Path(PROGRAM_FOLDER + program)},
                               DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script,
                                                          std::string("TARVEL_SCREEN=") + row.setting}),
                               "", errors);
            // A program that hangs at start is ended when this gives up.
            EXPECT_EQ(run.WaitForExit(20), 0);
            Picture shown = ReadPicture(capture);
            EXPECT_EQ(shown.width, row.width);
            EXPECT_EQ(shown.height, row.height);
            bool reported = ReadHostFile(errors).find(std::string("TARVEL_SCREEN=") + row.setting) != std::string::npos;
            EXPECT_EQ(reported, row.reported);
        }
    }
}

}  // namespace
