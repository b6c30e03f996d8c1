// Finding an entry's icon by the icon theme rules, and the device picture made of it.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/desktop/icon_theme.h"
#include "support/icon_files.h"
#include "support/process_run.h"
#include "support/temp_device.h"

namespace fs = std::filesystem;

namespace {

const std::string PNG_BYTES = "\x89PNG";  // enough for a lookup, which never decodes

// A user theme "Mine" in the home's .icons inheriting "Parent", which inherits nothing; "Parent"
// and hicolor in the data folder; a pixmap folder. Each icon name is placed where its row says.
class IconThemeTest : public ::testing::Test {
protected:
    // SetUp derives each other folder from scratch.parent(), so the whole tree of themes and
    // settings lies there, apart from the machine's own.
    TempDevice scratch;
    std::string home, data, pixmaps;

    // Only the settings and the index.theme files are written here; the tests add the icons. Mine
    // and Parent offer a single Fixed 48 folder, so lookups at 48 match exactly and only the order
    // of the themes decides.
    void SetUp() override {
        home = scratch.parent() + "/home";
        data = scratch.parent() + "/data";
        pixmaps = scratch.parent() + "/pixmaps";
        WriteHostFile(home + "/.config/gtk-3.0/settings.ini", "[Settings]\ngtk-icon-theme-name = Mine\n");
        // Mine names Parent alone and Parent names nothing, so an icon found in hicolor shows that
        // hicolor is searched without being inherited.
        WriteHostFile(home + "/.icons/Mine/index.theme",
                      "[Icon Theme]\nName=Mine\nInherits=Parent\nDirectories=48x48/apps\n\n"
                      "[48x48/apps]\nSize=48\nType=Fixed\n");
        WriteHostFile(data + "/icons/Parent/index.theme",
                      "[Icon Theme]\nName=Parent\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
        // No folder gives a Threshold, so the icon theme specification's default of 2 holds: 32x32
        // serves 30 to 34. The scalable folder serves 8 to 512.
        WriteHostFile(data + "/icons/hicolor/index.theme",
                      "[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps,32x32/apps,48x48/apps,64x64/apps,"
                      "scalable/apps\n\n[16x16/apps]\nSize=16\nType=Threshold\n\n[32x32/apps]\nSize=32\n"
                      "Type=Threshold\n\n[48x48/apps]\nSize=48\nType=Threshold\n\n[64x64/apps]\nSize=64\n"
                      "Type=Threshold\n\n[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        fs::create_directories(pixmaps);
    }

    void Place(const std::string& file) { WriteHostFile(file, PNG_BYTES); }

    // The environment has to be set before DefaultIconSearch, which picks the user theme from the
    // settings it finds through it. XDG_DATA_HOME points at a folder that is never made, and the
    // pixmap folders are replaced afterwards, so that icons installed on the machine cannot
    // answer.
    IconSearch Search() {
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        setenv("XDG_DATA_HOME", (scratch.parent() + "/nothing").c_str(), 1);
        setenv("XDG_DATA_DIRS", data.c_str(), 1);
        IconSearch search = DefaultIconSearch();
        search.pixmapFolders = {pixmaps};
        return search;
    }
};

// A name is placed where it should be found and, for the first three rows, also in places searched
// later, so a wrong order returns a different path instead of passing by luck.
TEST_F(IconThemeTest, UserThemeThenItsParentsThenHicolorThenPixmapsThenNothing) {
    Place(home + "/.icons/Mine/48x48/apps/everywhere.png");
    Place(data + "/icons/Parent/48x48/apps/everywhere.png");
    Place(data + "/icons/hicolor/48x48/apps/everywhere.png");
    Place(pixmaps + "/everywhere.png");
    Place(data + "/icons/Parent/48x48/apps/inherited.png");
    Place(data + "/icons/hicolor/48x48/apps/inherited.png");
    Place(data + "/icons/hicolor/48x48/apps/fallback.png");
    Place(pixmaps + "/fallback.png");
    Place(pixmaps + "/pixmap.svg");
    Place(scratch.parent() + "/own picture.png");
    // This file serves two rows: "named.png" finds it despite the extension, while
    // "relative/named" must not find it by its last part.
    Place(data + "/icons/hicolor/48x48/apps/named.png");
    struct Row {
        std::string name;
        std::string expected;
    } rows[] = {
        {"everywhere", home + "/.icons/Mine/48x48/apps/everywhere.png"},
        {"inherited", data + "/icons/Parent/48x48/apps/inherited.png"},
        {"fallback", data + "/icons/hicolor/48x48/apps/fallback.png"},
        {"pixmap", pixmaps + "/pixmap.svg"},
        {scratch.parent() + "/own picture.png", scratch.parent() + "/own picture.png"},
        {scratch.parent() + "/missing.png", ""},
        {"named.png", data + "/icons/hicolor/48x48/apps/named.png"},  // a file name as a name
        {"relative/named", ""},
        {"nowhere", ""},
        {"", ""},
    };
    IconSearch search = Search();
    EXPECT_EQ(search.userTheme, "Mine");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ResolveIcon(search, row.name, 48), row.expected);
    }
}

// The home's settings still name Mine, which has an app.png of its own, so reading the wrong
// settings would change the result. Parent has none, and the lookup goes on to hicolor.
TEST_F(IconThemeTest, TheUserThemeComesFromXdgConfigHomeWhenSet) {
    Place(home + "/.icons/Mine/48x48/apps/app.png");
    Place(data + "/icons/hicolor/48x48/apps/app.png");
    std::string config = scratch.parent() + "/config";
    WriteHostFile(config + "/gtk-3.0/settings.ini", "[Settings]\ngtk-icon-theme-name=Parent\n");
    IconSearch search = Search();
    // Search() unsets this variable, so it is set after that call and the search is made a second
    // time.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    search = DefaultIconSearch();
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(search.userTheme, "Parent");
    // The second DefaultIconSearch brought back the default pixmap folders, so they are replaced
    // again.
    search.pixmapFolders = {pixmaps};
    EXPECT_EQ(ResolveIcon(search, "app", 48), data + "/icons/hicolor/48x48/apps/app.png");
}

// At 40 neither 32x32 (30 to 34) nor 64x64 (62 to 66) fits, and the larger one is taken although
// 32 is nearer. At 33 the threshold lets 32x32 win over 64x64. At 96 nothing fixed is large
// enough, so the largest present is used. For "vector" at 16 both folders fit and 16x16 wins.
TEST_F(IconThemeTest, TheSizeClosestAtOrAboveWinsAndScalableFitsAny) {
    for (const char* folder : {"16x16", "32x32", "64x64"}) Place(data + "/icons/hicolor/" + folder + "/apps/sized.png");
    Place(data + "/icons/hicolor/16x16/apps/small.png");
    Place(data + "/icons/hicolor/32x32/apps/small.png");
    Place(data + "/icons/hicolor/16x16/apps/vector.png");
    Place(data + "/icons/hicolor/scalable/apps/vector.svg");
    struct Row {
        std::string name;
        int size;
        std::string folder;
    } rows[] = {
        {"sized", 40, "64x64"}, {"sized", 32, "32x32"}, {"sized", 33, "32x32"},  // within the threshold
        {"sized", 96, "64x64"}, {"small", 96, "32x32"}, {"vector", 96, "scalable"}, {"vector", 16, "16x16"},
    };
    IconSearch search = Search();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name + " at " + std::to_string(row.size));
        std::string found = ResolveIcon(search, row.name, row.size);
        // Only the folder is compared, since the extension differs between rows; an empty result
        // fails here too.
        EXPECT_NE(found.find("/hicolor/" + row.folder + "/apps/"), std::string::npos) << found;
    }
}

TEST_F(IconThemeTest, AThemeInheritingItselfEnds) {
    // Loop lists itself ahead of hicolor and has no folders, so a lookup that did not notice the
    // repeat would never get to hicolor.
    WriteHostFile(data + "/icons/Loop/index.theme", "[Icon Theme]\nInherits=Loop,hicolor\nDirectories=\n");
    Place(data + "/icons/hicolor/48x48/apps/app.png");
    IconSearch search = Search();
    search.userTheme = "Loop";
    EXPECT_EQ(ResolveIcon(search, "app", 48), data + "/icons/hicolor/48x48/apps/app.png");
    // A miss has to exhaust the whole chain, so this also checks that the search ends when nothing
    // stops it early.
    EXPECT_EQ(ResolveIcon(search, "none", 48), "");
}

// The device picture read back: side x side of premultiplied colour on the left, coverage right.
struct DevicePicture {
    // The width spans both halves, so it is twice the side; the height is the side.
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t Colour(int x, int y) const { return At(x, y); }
    // The height serves as the offset to the right half: in a 64 x 32 picture, Coverage(5, 16)
    // reads column 37. Only the blue byte is looked at.
    int Coverage(int x, int y) const { return static_cast<int>(At(x + height, y) & 0xFF); }
    // Gives 0xRRGGBB from tightly packed rows of three bytes a pixel. The caller keeps x and y
    // inside the picture; there is no bounds check.
    uint32_t At(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    }
};

bool ReadDevicePicture(const std::string& png, DevicePicture* picture) {
    png_image image;
    // libpng's simplified API needs the struct zeroed and its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it: 64 x 32 gives 6144 bytes.
    image.format = PNG_FORMAT_RGB;
    picture->width = static_cast<int>(image.width);
    picture->height = static_cast<int>(image.height);
    picture->rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding, as At() expects.
    return png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr) != 0;
}

TEST_F(IconThemeTest, APngIsShrunkToTheSideWithItsCoverage) {
    std::string file = scratch.parent() + "/app.png";
    // 48 x 48: opaque blue inside an 8-pixel transparent border; half-covered red at one corner.
    std::vector<uint32_t> pixels = InsetSquare(48, 8, 0xFF0000FF);
    // One output pixel covers 1.5 source pixels each way, so a 3 x 3 patch fills exactly two by
    // two of them and pixel (0, 0) is not mixed with the transparent border.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) pixels[static_cast<size_t>(y) * 48 + x] = 0x80FF0000;
    ASSERT_TRUE(WriteRgbaPng(file, 48, 48, pixels));
    std::string png;
    ASSERT_TRUE(MakeDeviceIcon(file, 32, &png));
    DevicePicture picture;
    ASSERT_TRUE(ReadDevicePicture(png, &picture));
    EXPECT_EQ(picture.width, 64);
    EXPECT_EQ(picture.height, 32);
    EXPECT_EQ(picture.Colour(16, 16), 0x0000FFu);
    EXPECT_EQ(picture.Coverage(16, 16), 255);
    EXPECT_EQ(picture.Colour(0, 0), 0x800000u);  // red at half coverage, premultiplied
    EXPECT_EQ(picture.Coverage(0, 0), 128);
    EXPECT_EQ(picture.Colour(31, 0), 0u);
    EXPECT_EQ(picture.Coverage(31, 0), 0);
    // The border's 8 of 48 are 5.3 of 32: pixel 4 is border, pixel 5 two thirds blue.
    EXPECT_EQ(picture.Coverage(4, 16), 0);
    // Pixel 5 covers source columns 7.5 to 9, half a column of border and one of blue: 255 x 2/3 =
    // 170, which is the 0xAA of the premultiplied colour below.
    EXPECT_EQ(picture.Coverage(5, 16), 170);
    EXPECT_EQ(picture.Colour(5, 16), 0x0000AAu);
}

TEST_F(IconThemeTest, AnSvgIsRenderedAtTheSide) {
    std::string file = scratch.parent() + "/app.svg";
    // The 16 units become 64 pixels, so the 8-unit rectangle fills columns 0 to 31: column 10 is
    // inside it and column 50 is transparent.
    WriteHostFile(file, "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
                        "<rect x='0' y='0' width='8' height='16' fill='#00ff00'/></svg>");
    std::string png;
    ASSERT_TRUE(MakeDeviceIcon(file, 64, &png));
    DevicePicture picture;
    ASSERT_TRUE(ReadDevicePicture(png, &picture));
    EXPECT_EQ(picture.width, 128);
    EXPECT_EQ(picture.height, 64);
    EXPECT_EQ(picture.Colour(10, 32), 0x00FF00u);
    EXPECT_EQ(picture.Coverage(10, 32), 255);
    EXPECT_EQ(picture.Coverage(50, 32), 0);
}

TEST_F(IconThemeTest, AFileThatIsNoPictureGivesNone) {
    std::string png;
    WriteHostFile(scratch.parent() + "/bad.png", "not a picture");
    WriteHostFile(scratch.parent() + "/bad.svg", "<svg unterminated");
    EXPECT_FALSE(MakeDeviceIcon(scratch.parent() + "/bad.png", 32, &png));
    EXPECT_FALSE(MakeDeviceIcon(scratch.parent() + "/bad.svg", 32, &png));
    EXPECT_FALSE(MakeDeviceIcon(scratch.parent() + "/missing.png", 32, &png));
    // A folder exists as a path but cannot be read as a picture, a different case from the missing
    // file above.
    EXPECT_FALSE(MakeDeviceIcon(scratch.parent(), 32, &png));
}

}  // namespace
