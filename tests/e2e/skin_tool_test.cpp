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

// Runs the tarvel-skin program on a description and checks its exit code, its error text and the
// picture it writes. Each test takes the shared temporary folder, puts its output there, starts
// the tool through one helper and reads the resulting PNG back for comparison. The helper waits
// for the exit before reading the error file beside the output, so the messages are complete.
// Tests remove the folder at their end.
ToolRun RunSkinTool(const std::string& description, const std::string& output) {
    std::string errorFile = output + ".err";
    StartedProgram tool({BinPath("tarvel-skin"), description, output}, EnvironmentWith({}), "", errorFile);
    int code = tool.WaitForExit(60);
    return {code, "", ReadHostFile(errorFile)};
}

// The process id keeps test processes running at once apart; tests within one process get the same
// folder, and an existing one is accepted.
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
        // Decoded pixels are compared, not file bytes, so a different PNG compression of the same
        // picture still passes.
        EXPECT_TRUE(fresh.pixels == committed.pixels) << "run tools/skin on assets/skins/" << name
                                                << ".skin and commit the picture";
    }
    fs::remove_all(folder);
}

// An icon's canvas: only its shapes cover it, an edge is partly covered in the shape's own colour,
// and a noise or a half-transparent colour over nothing stays where the shapes are.
TEST(SkinTool, ATransparentCanvasIsCoveredOnlyByItsShapes) {
    fs::path folder = TempFolder();
    std::string description = (folder / "icon.skin").string(), made = (folder / "icon.png").string();
    // The unnamed stream closes at the end of its statement, so the description is on disk before
    // the tool starts. The first rectangle spans x 4 to 12.5 and y 4 to 12, which leaves column 12
    // half covered.
    std::ofstream(description) << "canvas 16 16 transparent\nunits 16 16\nrect 4 4 8.5 8 #2060C0\nrect 0 14 2 2 #FFFFFF80\n"
                                  "noise 0 0 16 16 0.3 7\n";
    ToolRun run = RunSkinTool(description, made);
    ASSERT_EQ(run.code, 0) << run.err;
    Picture icon;
    ASSERT_TRUE(ReadPicture(made, &icon));
    ASSERT_FALSE(icon.alpha.empty()) << "written without alpha";
    // These points lie outside both rectangles but inside the noise's 16 by 16 area, so noise that
    // added coverage would show here.
    for (auto [x, y] : {std::pair{0, 0}, {15, 0}, {15, 15}, {3, 3}, {13, 8}}) EXPECT_EQ(0, icon.AlphaAt(x, y)) << x << "," << y;
    EXPECT_EQ(255, icon.AlphaAt(6, 6));
    EXPECT_EQ(128, icon.AlphaAt(0, 14));
    // The rectangle's right column is half covered, in its colour rather than darkened towards black.
    EXPECT_EQ(128, icon.AlphaAt(12, 8));
    uint32_t edge = icon.At(12, 8), inside = icon.At(8, 8);
    // The tolerance leaves room for noise, yet blue 0xC0 (192) halved to 96 would be off by 96 and
    // fail.
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(static_cast<int>((inside >> shift) & 0xFF), static_cast<int>((edge >> shift) & 0xFF), 80)
            << std::hex << edge << " against " << inside;
    EXPECT_GT(edge & 0xFF, 0x60u) << std::hex << edge;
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
        {"canvas 40 20 clear\n", "test.skin:1: unknown canvas option 'clear'"},
    };
    fs::path folder = TempFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The name must stay test.skin, since the expected messages begin with it.
        std::string description = (folder / "test.skin").string();
        std::ofstream(description) << c.text;
        std::string output = (folder / "out.png").string();
        ToolRun run = RunSkinTool(description, output);
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // All cases share this output path, so a picture left by one would fail the later ones
        // too.
        EXPECT_FALSE(fs::exists(output));
    }
    fs::remove_all(folder);
}

}  // namespace
