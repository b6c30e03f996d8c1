// tarvel-skin, run as a program: the committed skins are what their descriptions make, and a
// broken description is refused with its line and leaves no picture.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

bool ReadPicture(const std::string& path, Picture* picture) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    picture->rgb.assign(PNG_IMAGE_SIZE(image), 0);
    picture->width = static_cast<int>(image.width);
    picture->height = static_cast<int>(image.height);
    return png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr) != 0;
}

struct ToolRun {
    int status;
    std::string errors;
};

ToolRun RunSkinTool(const std::string& description, const std::string& output) {
    std::string errorFile = output + ".err";
    std::string command = "'" TARVEL_BIN_DIR "/tarvel-skin' '" + description + "' '" + output + "' 2>'" + errorFile + "'";
    int status = std::system(command.c_str());
    std::ifstream in(errorFile);
    std::string errors((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, errors};
}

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
        ASSERT_EQ(run.status, 0) << run.errors;
        Picture fresh, committed;
        ASSERT_TRUE(ReadPicture(made, &fresh));
        ASSERT_TRUE(ReadPicture(std::string(TARVEL_SOURCE_DIR) + "/assets/" + name + ".png", &committed));
        EXPECT_EQ(fresh.width, 480);
        EXPECT_EQ(fresh.height, 250);
        EXPECT_TRUE(fresh.rgb == committed.rgb) << "run tools/skin on assets/skins/" << name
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
        std::ofstream(description) << c.text;
        std::string output = (folder / "out.png").string();
        ToolRun run = RunSkinTool(description, output);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(output));
    }
    fs::remove_all(folder);
}

}  // namespace
