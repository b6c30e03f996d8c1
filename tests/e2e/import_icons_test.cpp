// Imported applications with icons from a test icon theme: the device tool writes each picture and
// names it in the shortcut, and the launcher's page shows it at the row's left.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/icon_files.h"
#include "support/picture.h"
#include "support/process_run.h"
#include "support/temp_device.h"

namespace fs = std::filesystem;

namespace {

// Runs the real device tool against a private set of desktop entries and icon themes, then judges
// the result by pixel colour. The first test follows an icon from theme to picture file to
// shortcut to the captured launcher page, where BoxOf finds each icon by its plain colour. The
// second keeps one device and disturbs the source, the picture or the record between syncs,
// reading one pixel after each. Test icons are single-coloured squares, so a colour tells which
// source a picture was made from.
const uint32_t BLUE = 0x0000FF;
const uint32_t GREEN = 0x00FF00;

// Starts inside out, so the first matching pixel sets all four edges through min and max. Since
// the edges are inclusive, a width is right - left + 1.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right and bottom inclusive
    bool Empty() const { return right < 0; }
};

// Matches the colour exactly, so edge pixels blended with the background by scaling stay outside
// the box.
Box BoxOf(const Picture& picture, uint32_t colour) {
    Box box;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.At(x, y) != colour) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// The import runs twice on one device, first without and then with the icons in the theme, so the
// second run has to update shortcuts that already exist.
TEST(ImportIcons, AnImportedApplicationShowsItsThemeIconOnItsPage) {
    TempDevice device;
    std::string data = device.parent() + "/xdg";
    WriteHostFile(data + "/applications/aa-editor.desktop",
                  "[Desktop Entry]\nType=Application\nName=AA Editor\nExec=/bin/true\nIcon=test-editor\n"
                  "Categories=Game;\n");
    WriteHostFile(data + "/applications/ab-viewer.desktop",
                  "[Desktop Entry]\nType=Application\nName=AB Viewer\nExec=/bin/true\nIcon=test-viewer\n"
                  "Categories=Game;\n");
    // Every XDG folder and HOME lie in the temporary folder, so applications installed on the host
    // do not join the import and shift the rows.
    std::vector<std::string> env = {"XDG_DATA_DIRS=" + data, "XDG_DATA_HOME=" + device.parent() + "/data-home",
                                    "HOME=" + device.parent() + "/home", "XDG_CONFIG_HOME=" + device.parent() + "/config",
                                    "TARVEL_SCREEN=240x320"};
    // Imported once while the theme lacks the icons: shortcuts without an icon part.
    ASSERT_EQ(0, RunTool(device, "tarvel-device", {device.root(), "--import-desktop"}, env).code);
    const std::string APPS = "Windows/Start Menu/Programs/Applications/";
    EXPECT_EQ(device.ReadFile(APPS + "AA Editor.lnk"), "33#\"application://aa-editor.desktop\"");

    // The theme: hicolor with a 48 x 48 PNG (blue inside a transparent border) and an SVG.
    WriteHostFile(data + "/icons/hicolor/index.theme",
                  "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps,scalable/apps\n\n"
                  "[48x48/apps]\nSize=48\nType=Threshold\n\n"
                  "[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    ASSERT_TRUE(WriteRgbaPng(data + "/icons/hicolor/48x48/apps/test-editor.png", 48, 48,
                             InsetSquare(48, 8, 0xFF0000FF)));
    WriteHostFile(data + "/icons/hicolor/scalable/apps/test-viewer.svg",
                  "<svg xmlns='http://www.w3.org/2000/svg' width='32' height='32'>"
                  "<rect x='8' y='8' width='16' height='16' fill='#00ff00'/></svg>");
    ASSERT_EQ(0, RunTool(device, "tarvel-device", {device.root(), "--import-desktop"}, env).code);
    // The same shortcuts, now naming their pictures; no second copy.
    EXPECT_EQ(device.ReadFile(APPS + "AA Editor.lnk"),
              "75#\"application://aa-editor.desktop\"?\\Program Files\\Tarvel\\icons\\aa-editor.png");
    // The count now takes in the icon part as well: 33 for the quoted target, 1 for the question
    // mark and 41 for the picture's path make 75.
    EXPECT_EQ(device.ReadFile(APPS + "AB Viewer.lnk"),
              "75#\"application://ab-viewer.desktop\"?\\Program Files\\Tarvel\\icons\\ab-viewer.png");
    EXPECT_FALSE(fs::exists(device.Path(APPS + "AA Editor (2).lnk")));
    Picture editor;
    ASSERT_TRUE(ReadPicture(device.Path("Program Files/Tarvel/icons/aa-editor.png"), &editor));
    EXPECT_EQ(editor.width, 64);
    EXPECT_EQ(editor.height, 32);

    std::string capture = device.parent() + "/page.png";
    std::string script = WriteScript(device, "page.txt", "wait 600\ncapture " + capture + "\nquit\n");
    ASSERT_EQ(0, RunProgram({device.Path("Program Files/Tarvel/Tarvel.exe")},
                            DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script})));
    Picture page;
    ASSERT_TRUE(ReadPicture(capture, &page));
    // At scale 1 a row's icon is 32 pixels square at x = 7; the editor's blue is its inner two
    // thirds, the viewer's green its inner half, one row further down.
    Box blue = BoxOf(page, BLUE), green = BoxOf(page, GREEN);
    // An empty box still holds its starting values, so the arithmetic below means something only
    // once both colours were found.
    ASSERT_FALSE(blue.Empty());
    ASSERT_FALSE(green.Empty());
    for (const Box& box : {blue, green}) {
        EXPECT_GT(box.left, 7);
        EXPECT_LT(box.right, 7 + 32);
        EXPECT_EQ(box.right - box.left, box.bottom - box.top);
    }
    // The blue runs from 8 to 40 of 48, which at 32 pixels is 5.33 to 26.67: whole pixels 6 to 25,
    // 20 in all. The green runs from 8 to 24 of 32 and needs no scaling, giving 16. One pixel
    // either way is left for how the edges are rendered.
    EXPECT_NEAR(blue.right - blue.left + 1, 20, 1);
    EXPECT_NEAR(green.right - green.left + 1, 16, 1);
    // Blue from 5.3 of 32 (its first whole pixel 6), green from 8, the next row 36 below.
    EXPECT_EQ(green.top - blue.top, 36 + 8 - 6);
}

// A sync runs at every launcher start and renders no picture whose source is as it was; one whose
// source changed, that is gone, or whose record is garbage is made again.
TEST(ImportIcons, APictureFollowsItsSourceHoweverItChanged) {
    TempDevice device;
    std::string data = device.parent() + "/xdg";
    WriteHostFile(data + "/applications/aa-editor.desktop",
                  "[Desktop Entry]\nType=Application\nName=AA Editor\nExec=/bin/true\nIcon=test-editor\n");
    WriteHostFile(data + "/icons/hicolor/index.theme",
                  "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Threshold\n");
    const std::string source = data + "/icons/hicolor/48x48/apps/test-editor.png";
    const std::string picture = device.Path("Program Files/Tarvel/icons/aa-editor.png");
    const std::string record = device.Path("Program Files/Tarvel/icons/sources.txt");
    std::vector<std::string> env = {"XDG_DATA_DIRS=" + data, "XDG_DATA_HOME=" + device.parent() + "/data-home",
                                    "HOME=" + device.parent() + "/home", "XDG_CONFIG_HOME=" + device.parent() + "/config",
                                    "TARVEL_SCREEN=240x320"};
    // Samples the middle of the picture's left 32 x 32 half, well inside the coloured square. An
    // unreadable picture gives a value that equals neither BLUE nor GREEN, so it fails the
    // comparison instead of passing unnoticed.
    auto colour = [&] {
        Picture shown;
        return ReadPicture(picture, &shown) ? shown.At(16, 16) : 0xFFFFFFFFu;
    };
    ASSERT_TRUE(WriteRgbaPng(source, 48, 48, InsetSquare(48, 8, 0xFF0000FF)));
    ASSERT_EQ(0, RunTool(device, "tarvel-device", {device.root(), "--import-desktop"}, env).code);
    ASSERT_EQ(colour(), BLUE);
    ASSERT_TRUE(fs::exists(record));

    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas capture nothing and get the paths as arguments.
        // A failed ASSERT inside one leaves just that lambda; the loop still goes on to the sync.
        void (*change)(const std::string& source, const std::string& picture, const std::string& record);
        uint32_t colour;
    };
    // The order matters, because each case starts from the files the one before it left. The
    // source goes blue, green, blue and finally green, and the two cases that damage the picture
    // expect blue because the replaced source before them is blue.
    const Case cases[] = {
        {"nothing changed", [](const std::string&, const std::string&, const std::string&) {}, BLUE},
        {"the source written over in place",
         [](const std::string& source, const std::string&, const std::string&) {
             ASSERT_TRUE(WriteRgbaPng(source, 48, 48, InsetSquare(48, 8, 0xFF00FF00)));
         },
         GREEN},
        {"the source replaced by another file",
         [](const std::string& source, const std::string&, const std::string&) {
             // Written beside the source and then renamed over it, so the path stays the same
             // while the file behind it is a different one.
             ASSERT_TRUE(WriteRgbaPng(source + ".new.png", 48, 48, InsetSquare(48, 8, 0xFF0000FF)));
             fs::rename(source + ".new.png", source);
         },
         BLUE},
        {"the picture removed",
         [](const std::string&, const std::string& picture, const std::string&) { fs::remove(picture); }, BLUE},
        {"the picture written over",
         [](const std::string&, const std::string& picture, const std::string&) {
             // A valid red PNG of the expected 64 x 32 size, so neither a missing file nor a wrong
             // size gives the change away.
             ASSERT_TRUE(WriteRgbaPng(picture, 64, 32, std::vector<uint32_t>(64 * 32, 0xFFFF0000)));
         },
         BLUE},
        {"a record of garbage",
         [](const std::string& source, const std::string&, const std::string& record) {
             // The first line names the real picture but has no usable fields after it; the others
             // are a lone tab and an empty line. The source turns green in the same step, because
             // with a blue source a picture left as it was would look just like one made again.
             WriteHostFile(record, "aa-editor.png\tgarbage\n\t\n\n");
             ASSERT_TRUE(WriteRgbaPng(source, 48, 48, InsetSquare(48, 8, 0xFF00FF00)));
         },
         GREEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(source, picture, record);
        // Syncs with --follow-desktop, whereas the setup above used --import-desktop; the device
        // is not laid out afresh between cases.
        ASSERT_EQ(0, RunTool(device, "tarvel-device", {device.root(), "--follow-desktop"}, env).code);
        EXPECT_EQ(colour(), c.colour);
    }
}

}  // namespace
