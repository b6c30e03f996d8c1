// What icons cost a page of 50 rows opened from its cache, against the same page without icons:
//   LoadPage and the layout alone (the icons are read only when rows are drawn)     (aim <= 1.1x)
//   the same and the page's first whole frame, its visible rows' icons read,
//   decoded and laid over their rows                                                (reported)
// At 480 x 640 (scale 2, icons of 64 pixels).
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "Tarvel/catalogue/categories.h"
#include "Tarvel/catalogue/item_store.h"
#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/presentation/compose_frame.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/shell/launcher_app.h"
#include "Tarvel/shell/message_map.h"
#include "Tarvel/shell/navigation.h"
#include "host/testing.h"
#include "shared/settings/settings_store.h"
#include "shared/skin/skin.h"

namespace {

const int WIDTH = 480;
const int HEIGHT = 640;
const int ROWS = 50;
const int ICON_SIDE = 64;

AppSettings settings = {};
std::string deviceRoot;

void WriteFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// An icon as the device tool writes it: colour on the left, coverage on the right.
void WriteIcon(const std::string& path, int seed) {
    std::vector<uint8_t> rgb(static_cast<size_t>(2 * ICON_SIDE) * ICON_SIDE * 3);
    for (int y = 0; y < ICON_SIDE; ++y) {
        for (int x = 0; x < ICON_SIDE; ++x) {
            uint8_t* colour = &rgb[(static_cast<size_t>(y) * 2 * ICON_SIDE + x) * 3];
            uint8_t* cover = colour + ICON_SIDE * 3;
            bool inside = (x - 32) * (x - 32) + (y - 32) * (y - 32) < 28 * 28;
            colour[0] = inside ? static_cast<uint8_t>(seed * 5) : 0;
            colour[1] = inside ? static_cast<uint8_t>(x * 4) : 0;
            colour[2] = inside ? static_cast<uint8_t>(y * 4) : 0;
            cover[0] = cover[1] = cover[2] = inside ? 255 : 0;
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 2 * ICON_SIDE;
    image.height = ICON_SIDE;
    image.format = PNG_FORMAT_RGB;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
}

// The Applications folder holding ROWS shortcuts, each naming its own icon or none; the cache
// file written from it.
void MakePage(bool icons) {
    std::string folder = deviceRoot + "/Windows/Start Menu/Programs/Applications";
    std::filesystem::remove_all(folder);
    for (int i = 0; i < ROWS; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Application %02d", i);
        std::string text = "\"application://app" + std::to_string(i) + ".desktop\"";
        if (icons) {
            text += "?\\Program Files\\Tarvel\\icons\\app" + std::to_string(i) + ".png";
            WriteIcon(deviceRoot + "/Program Files/Tarvel/icons/app" + std::to_string(i) + ".png", i);
        }
        WriteFile(folder + "/" + name + ".lnk", std::to_string(text.size()) + "#" + text);
    }
    LoadPage(nullptr, &categoryTable[CATEGORY_APPLICATIONS], &settings, FALSE);
}

void SetUpLauncher() {
    deviceRoot = (std::filesystem::temp_directory_path() / "tarvel-bench-page-icons").string();
    std::filesystem::remove_all(deviceRoot);
    std::filesystem::create_directories(deviceRoot + "/Program Files/Tarvel");
    std::filesystem::copy_file(TARVEL_SOURCE_DIR "/assets/default.png",
                               deviceRoot + "/Program Files/Tarvel/default.png");
    HostStartTest(deviceRoot, WIDTH, HEIGHT);
    settings.fullScreen = 1;
    CopyText(settings.skinPath, TEXT("\\Program Files\\Tarvel\\default.png"));
    settings.applicationsTitle = TEXT("Applications");
    appSettings = &settings;
    displayScale = 2;
    CreateFontTable();
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = LauncherWindowProc;
    windowClass.lpszClassName = TEXT("TarvelBench");
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, TEXT("TarvelBench"), TEXT("Tarvel"), WS_POPUP, 0, 0, WIDTH, HEIGHT, NULL, NULL,
                                  NULL, NULL);
    mainWindow = window;
    SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
    BuildScreen(window);
    ShowWindow(window, SW_SHOW);
    navStack[0] = PageFrame{};
    navStack[0].category = -1;
    navStack[1] = PageFrame{};
    navStack[1].category = CATEGORY_APPLICATIONS;
    navDepth = 1;
}

// Arg 1: with icons. The page from its cache and laid out, as opening a category does.
void BM_PageFromCache(benchmark::State& state) {
    MakePage(state.range(0) != 0);
    for (auto _ : state) {
        LoadPage(nullptr, &categoryTable[CATEGORY_APPLICATIONS], &settings, TRUE);
        LayoutPage();
        benchmark::DoNotOptimize(itemStore.count);
    }
    if (itemStore.count != ROWS) state.SkipWithError("the page was not loaded");
}

// Arg 1: with icons. The same and the page's first whole frame.
void BM_PageShown(benchmark::State& state) {
    MakePage(state.range(0) != 0);
    for (auto _ : state) {
        LoadPage(nullptr, &categoryTable[CATEGORY_APPLICATIONS], &settings, TRUE);
        LayoutPage();
        ComposeFrame(frameBuffer.dc, screenLayout.clientRect, 0);
        benchmark::DoNotOptimize(GetPixel(frameBuffer.dc, 20, screenLayout.listRect.top + 20));
    }
}

BENCHMARK(BM_PageFromCache)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageShown)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SetUpLauncher();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double plain = reporter.nanoseconds["BM_PageFromCache/0"], icons = reporter.nanoseconds["BM_PageFromCache/1"];
    double shownPlain = reporter.nanoseconds["BM_PageShown/0"], shownIcons = reporter.nanoseconds["BM_PageShown/1"];
    if (plain > 0 && icons > 0)
        std::printf("\npage of %d from its cache, with icons / without: %.1f us / %.1f us = %.2fx (aim <= 1.1x)\n",
                    ROWS, icons / 1000, plain / 1000, icons / plain);
    if (shownPlain > 0 && shownIcons > 0)
        std::printf("the same and its first frame, with icons / without: %.1f us / %.1f us = %.2fx\n",
                    shownIcons / 1000, shownPlain / 1000, shownIcons / shownPlain);
    std::filesystem::remove_all(deviceRoot);
    return 0;
}
