// tarvel-skin, run as a program: the committed skins are what their descriptions make, and a
// broken description is refused with its line and leaves no picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/picture.h"
#include "support/process_run.h"

namespace {

namespace fs = std::filesystem;

// Runs the skin compiler as a child process and checks it from outside, by exit code, error text
// and the picture it writes. Each test makes a scratch folder, passes description and output paths
// to the runner, then removes the folder. The runner sends the child's error stream to a file
// beside the output and reads it only after the exit, so the text is complete.
ToolRun RunSkinTool(const std::string& description, const std::string& output) {
    std::string errorFile = output + ".err";
    StartedProgram tool({BinPath("tarvel-skin"), description, output}, EnvironmentWith({}), "", errorFile);
    int code = tool.WaitForExit(60);
    return {code, "", ReadHostFile(errorFile)};
}

// The process id keeps test processes running at once apart; within one process every call gives
// the same folder.
fs::path TempFolder() {
    fs::path folder = fs::temp_directory_path() / ("tarvel-skin-test-" + std::to_string(getpid()));
    fs::create_directories(folder);
    return folder;
}

TEST(SkinTool, CommittedSkinsAreWhatTheirDescriptionsMake) {
    fs::path folder = TempFolder();
    for (const char* name : {"default", "daylight"}) {
        SCOPED_TRACE(name);
        std::string made = (folder / (std::string(name) + ".png")).string();
        ToolRun run = RunSkinTool(std::string(TARVEL_SOURCE_DIR) + "/assets/skins/" + name + ".skin", made);
        ASSERT_EQ(run.code, 0) << run.err;
        Picture fresh, committed;
        ASSERT_TRUE(ReadPicture(made, &fresh));
        ASSERT_TRUE(ReadPicture(std::string(TARVEL_SOURCE_DIR) + "/assets/" + name + ".png", &committed));
        EXPECT_EQ(fresh.width, 480);
        EXPECT_EQ(fresh.height, 250);
        // Decoded pixels are compared, not file bytes, so a different PNG encoding still passes.
        // EXPECT_TRUE keeps a mismatch from printing whole pixel vectors.
        EXPECT_TRUE(fresh.pixels == committed.pixels) << "run tools/skin on assets/skins/" << name
                                                << ".skin and commit the picture";
    }
    fs::remove_all(folder);
}

TEST(SkinTool, BrokenDescriptionIsRefusedWithItsLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"canvas 40 20\nrect 0 0 10 10 #12345\n", "test.skin:2: bad colour '#12345'"},
        {"canvas 40 20\ncircle 5 5 $nothing\n", "test.skin:2: bad radius '$nothing'"},
        {"canvas 40 20\nrect 0 0 10 10 $nothing\n", "test.skin:2: unknown colour '$nothing'"},
        {"rect 0 0 10 10 #123456\n", "test.skin:1: 'canvas W H' must come before any shape"},
        {"canvas 40 20\n\nwobble 3\n", "test.skin:3: unknown command 'wobble'"},
        {"canvas 40 20\ndefine a\nrect 0 0 1 1 #000000\n", "test.skin:2: define a has no end"},
        {"canvas 40 20\ninclude ../secret\n", "test.skin:2: cannot include '../secret'"},
        {"canvas 99999 20\n", "test.skin:1: size out of range"},
    };
    fs::path folder = TempFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string description = (folder / "test.skin").string();
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the tool starts.
        std::ofstream(description) << c.text;
        std::string output = (folder / "out.png").string();
        ToolRun run = RunSkinTool(description, output);
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(output));
    }
    fs::remove_all(folder);
}

}  // namespace
