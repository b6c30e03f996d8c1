// Composing a whole 480 x 640 frame (rows, bars, status strip) against its floor, one memcpy of
// the frame's pixels; and the same frame over a page of 10 and of 1000 items, whose costs should
// match: only the visible rows are drawn; and one kinetic step of a fling, its band composed and
// copied to the window, against the same floor; and a present of a whole changed frame in our
// process (the screen composed and copied into an SDL window surface at zoom 1 and 2, SDL's
// dummy driver standing in for the display server) against a memcpy of the window's pixels.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "Tarvel/catalogue/item_store.h"
#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/presentation/compose_frame.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/shell/launcher_app.h"
#include "Tarvel/shell/message_map.h"
#include "Tarvel/shell/navigation.h"
#include "host/testing.h"
#include "platform/host/presenters/sdl/sdl_presenter.h"
#include "shared/settings/settings_store.h"
#include "shared/skin/skin.h"

namespace {

const int WIDTH = 480;
const int HEIGHT = 640;

AppSettings settings = {};
std::vector<ShortcutItem> records;
HWND window = NULL;

void SetUpLauncher(const std::string& device) {
    std::filesystem::create_directories(device + "/Program Files/Tarvel");
    std::filesystem::copy_file(TARVEL_SOURCE_DIR "/assets/default.png", device + "/Program Files/Tarvel/default.png",
                               std::filesystem::copy_options::overwrite_existing);
    HostStartTest(device, WIDTH, HEIGHT);
    settings.fullScreen = 1;
    CopyText(settings.skinPath, TEXT("\\Program Files\\Tarvel\\default.png"));
    appSettings = &settings;
    displayScale = 2;
    CreateFontTable();
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = LauncherWindowProc;
    windowClass.lpszClassName = TEXT("TarvelBench");
    RegisterClassW(&windowClass);
    window = CreateWindowExW(0, TEXT("TarvelBench"), TEXT("Tarvel"), WS_POPUP, 0, 0, WIDTH, HEIGHT, NULL, NULL, NULL,
                             NULL);
    mainWindow = window;
    SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
    BuildScreen(window);
    ShowWindow(window, SW_SHOW);
}

// The Applications root page holding count items.
void LoadItems(int count) {
    records.assign(count, ShortcutItem{});
    for (int i = 0; i < count; i++) {
        records[i].tag = 1;
        records[i].kind = 1;
        FormatText(records[i].name, TEXT("Application %d"), i);
    }
    itemStore.records = records.data();
    itemStore.count = count;
    navStack[0] = PageFrame{};
    navStack[0].category = -1;
    CopyText(navStack[0].item.name, TEXT("Applications"));
    navStack[1] = PageFrame{};
    navStack[1].category = 2;
    navDepth = 1;
    LayoutPage();
}

// Arg: the zoom of the window the frame fills.
void BM_MemcpyFrame(benchmark::State& state) {
    size_t pixels = static_cast<size_t>(WIDTH * HEIGHT) * state.range(0) * state.range(0);
    std::vector<uint32_t> from(pixels, 0x203040), to(pixels);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void BM_ComposeFrame(benchmark::State& state) {
    LoadItems(static_cast<int>(state.range(0)));
    // Halfway down the page, so that a long page is not drawn from its first row.
    LONG scroll = listGeometry.maxScroll / 2;
    for (auto _ : state) {
        ComposeFrame(frameBuffer.dc, screenLayout.clientRect, scroll);
        benchmark::DoNotOptimize(GetPixel(frameBuffer.dc, 1, 1));
    }
}

// One tick of a fling through the launcher's own timer: the list band composed and copied to the
// window, as every 11 ms of a fling does.
void BM_KineticStep(benchmark::State& state) {
    LoadItems(1000);
    CurrentFrame()->scroll = 0;
    scrollState.lastTick = GetTickCount();
    SetTimer(window, TIMER_KINETIC, TIMER_PERIOD_MS, NULL);
    for (auto _ : state) {
        scrollState.velocity = -3.0;  // held, so that every step moves the list
        if (CurrentFrame()->scroll > listGeometry.maxScroll - 400) CurrentFrame()->scroll = 0;
        HostAdvance(TIMER_PERIOD_MS);
    }
    KillTimer(window, TIMER_KINETIC);
}

// Arg: the zoom. The launcher's frame changed whole, as a new page shows it.
void BM_PresentFrame(benchmark::State& state) {
    int zoom = static_cast<int>(state.range(0));
    SDL_Window* shown = SDL_CreateWindow("bench", 0, 0, WIDTH * zoom, HEIGHT * zoom, SDL_WINDOW_HIDDEN);
    const HostSdlDrawing* drawing = HostSdlSurfaceDrawing();
    if (!shown || !drawing->open(shown)) {
        state.SkipWithError(SDL_GetError());
        if (shown) SDL_DestroyWindow(shown);
        return;
    }
    LoadItems(13);
    ComposeFrame(frameBuffer.dc, screenLayout.clientRect, 0);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    HostPlacement placement{zoom, 0, 0};
    for (auto _ : state) {
        HostMarkScreenDirty();
        RECT changed;
        HostScreenView view;
        if (HostComposeScreenChanges(&changed, &view))
            drawing->draw(shown, view, WIDTH, HEIGHT, changed, &placement);
        benchmark::ClobberMemory();
    }
    drawing->close();
    SDL_DestroyWindow(shown);
}

BENCHMARK(BM_MemcpyFrame)->Arg(1)->Arg(2);
BENCHMARK(BM_PresentFrame)->Arg(1)->Arg(2);
BENCHMARK(BM_ComposeFrame)->Arg(13)->Arg(10)->Arg(1000);
BENCHMARK(BM_KineticStep);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string device = (std::filesystem::temp_directory_path() / "tarvel-bench-compose").string();
    SetUpLauncher(device);
    // Our own part of a present, with no display server behind the window.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) std::fprintf(stderr, "no SDL video: %s\n", SDL_GetError());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double floor = reporter.nanoseconds["BM_MemcpyFrame/1"];
    double zoomedFloor = reporter.nanoseconds["BM_MemcpyFrame/2"];
    double present = reporter.nanoseconds["BM_PresentFrame/1"];
    double zoomedPresent = reporter.nanoseconds["BM_PresentFrame/2"];
    double whole = reporter.nanoseconds["BM_ComposeFrame/13"];
    double shortPage = reporter.nanoseconds["BM_ComposeFrame/10"];
    double longPage = reporter.nanoseconds["BM_ComposeFrame/1000"];
    double kinetic = reporter.nanoseconds["BM_KineticStep"];
    if (floor > 0 && shortPage > 0) {
        std::printf("\nfloor (memcpy of a %dx%d frame): %.1f us\n", WIDTH, HEIGHT, floor / 1000);
        std::printf("ComposeFrame, 13 items:         %.1f us  ratio %.2fx (aim <= 2.5x)\n", whole / 1000,
                    whole / floor);
        std::printf("kinetic step (band and copy):   %.1f us  ratio %.2fx (aim <= 2.5x)\n", kinetic / 1000,
                    kinetic / floor);
        std::printf("ComposeFrame, 10 vs 1000 items: %.1f us vs %.1f us  ratio %.2fx (aim: about 1x)\n",
                    shortPage / 1000, longPage / 1000, longPage / shortPage);
    }
    if (floor > 0 && present > 0)
        std::printf("present, zoom 1:                %.1f us  ratio %.2fx (aim <= 1.5x)\n", present / 1000, present / floor);
    if (zoomedFloor > 0 && zoomedPresent > 0)
        std::printf("present, zoom 2:                %.1f us  ratio %.2fx a memcpy of %dx%d (aim <= 1.5x)\n",
                    zoomedPresent / 1000, zoomedPresent / zoomedFloor, WIDTH * 2, HEIGHT * 2);
    SDL_Quit();
    std::filesystem::remove_all(device);
    benchmark::Shutdown();
    return 0;
}
