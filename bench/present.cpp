// The SDL presenter's two ways of drawing a frame, on the display at hand ($DISPLAY, or an Xvfb
// started here; set SDL_VIDEODRIVER=wayland under a compositor to measure there, where only the
// renderer can draw):
//   the window surface (the faster way, kept where the driver has it)  vs
//   a renderer with a streaming texture (where it has none)
// Each frame is a whole screen put into the window and shown, at 240 x 320 zoomed by 2 and at
// 480 x 640 at zoom 1. A way that cannot draw on the driver is reported as not measured.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/virtual_display.h"
#include "platform/host/presenters/sdl/sdl_presenter.h"

namespace {

struct Size {
    int width, height, zoom;
};
const Size SIZES[] = {{240, 320, 2}, {480, 640, 1}};

void Present(benchmark::State& state, const HostSdlDrawing* drawing) {
    Size size = SIZES[state.range(0)];
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, size.width * size.zoom, size.height * size.zoom, SDL_WINDOW_SHOWN);
    if (!window) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    if (!drawing->open(window)) {
        state.SkipWithError((std::string(drawing->name) + " cannot draw on this driver").c_str());
        SDL_DestroyWindow(window);
        return;
    }
    // A new surface is first drawn from the host's own screen: of this size.
    HostSetScreenSize(size.width, size.height);
    std::vector<uint32_t> screen(static_cast<size_t>(size.width) * size.height);
    uint32_t frame = 0;
    for (auto _ : state) {
        // A frame that differs from the last, as a scrolled list does.
        for (size_t i = 0; i < screen.size(); i += 61) screen[i] = frame * 0x010203u + static_cast<uint32_t>(i);
        ++frame;
        HostPlacement placement{size.zoom, 0, 0};
        drawing->draw(window, HostScreenView{screen.data(), static_cast<size_t>(size.width)}, size.width, size.height,
                      RECT{0, 0, size.width, size.height}, &placement);
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
    }
    drawing->close();
    SDL_DestroyWindow(window);
}

void BM_PresentSurface(benchmark::State& state) { Present(state, HostSdlSurfaceDrawing()); }
void BM_PresentRenderer(benchmark::State& state) { Present(state, HostSdlRendererDrawing()); }

}  // namespace

BENCHMARK(BM_PresentSurface)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PresentRenderer)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    VirtualDisplay display;
    if (!display.name.empty()) setenv("DISPLAY", display.name.c_str(), 1);
    // As the presenter opens the display: no OpenGL probe behind the window surface, no libdecor.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "no display: %s\n", SDL_GetError());
        return 1;
    }
    std::printf("video driver: %s\n", SDL_GetCurrentVideoDriver());
    benchmark::RunSpecifiedBenchmarks();
    SDL_Quit();
    benchmark::Shutdown();
    return 0;
}
