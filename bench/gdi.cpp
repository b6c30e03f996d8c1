// The host layer's drawing at 480 x 640, each case against a memcpy of one full frame:
// a full-frame BitBlt, a 480 x 72 AlphaBlend at 128, the skin stretched to scale 2, and 13 lines
// of 20 characters of 40-pixel Tahoma with a warm glyph cache; and our default skin decoded.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/host/internal/display.h"
#include "platform/host/internal/surface.h"
#include "win32.h"

namespace {

constexpr int WIDTH = 480;
constexpr int HEIGHT = 640;

struct Canvas {
    HDC dc;
    HBITMAP bitmap;
};

// Writes the pixels straight into the host surface, so no drawing call is involved. The pattern
// varies from pixel to pixel and with the seed, and the mask keeps the top byte zero.
Canvas MakeCanvas(int width, int height, unsigned seed) {
    Canvas canvas{CreateCompatibleDC(nullptr), CreateCompatibleBitmap(nullptr, width, height)};
    // Selected before the surface is looked up, so that the pixels written are this bitmap's.
    SelectObject(canvas.dc, canvas.bitmap);
    HostSurface* surface = HostSurfaceOfDC(canvas.dc);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            surface->pixels[y * surface->pitch + x] = (x * 2654435761u + y * 40503u + seed) & 0xFFFFFF;
    return canvas;
}

// The floor: main looks this case up by name and divides the others by its time.
void BM_Memcpy(benchmark::State& state) {
    // Both buffers are filled here, so their first-touch page faults stay out of the timed loop.
    // Each holds 480 * 640 * 4 = 1,228,800 bytes.
    std::vector<uint32_t> from(WIDTH * HEIGHT, 0x123456), to(WIDTH * HEIGHT);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(from.size() * sizeof(uint32_t)));
}

void BM_BitBltFrame(benchmark::State& state) {
    Canvas from = MakeCanvas(WIDTH, HEIGHT, 1), to = MakeCanvas(WIDTH, HEIGHT, 2);
    for (auto _ : state) {
        BitBlt(to.dc, 0, 0, WIDTH, HEIGHT, from.dc, 0, 0, SRCCOPY);
        benchmark::ClobberMemory();
    }
    // Four bytes a pixel, as in BM_Memcpy, so the two throughputs compare directly.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(WIDTH) * HEIGHT * 4);
}

void BM_AlphaBlendBand(benchmark::State& state) {
    Canvas tint = MakeCanvas(WIDTH, 72, 3), frame = MakeCanvas(WIDTH, HEIGHT, 4);
    // Constant alpha 128 of 255 with no per-pixel alpha: a tint channel of 200 over 100 gives
    // about 150. The frame is not restored between iterations, so its band soon converges on the
    // tint.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 128, 0};
    for (auto _ : state) {
        AlphaBlend(frame.dc, 0, 200, WIDTH, 72, tint.dc, 0, 0, WIDTH, 72, blend);
        benchmark::ClobberMemory();
    }
}

void BM_StretchSkinToScale2(benchmark::State& state) {
    // Exactly twice each side, so one source pixel covers a 2 x 2 block.
    Canvas skin = MakeCanvas(240, 125, 5), target = MakeCanvas(480, 250, 6);
    for (auto _ : state) {
        StretchBlt(target.dc, 0, 0, 480, 250, skin.dc, 0, 0, 240, 125, SRCCOPY);
        benchmark::ClobberMemory();
    }
}

void BM_TextTahoma40(benchmark::State& state) {
    Canvas frame = MakeCanvas(WIDTH, HEIGHT, 7);
    LOGFONTW log{};
    // A positive height asks for the cell height; a negative one would ask for the character
    // height and give larger glyphs.
    log.lfHeight = 40;
    log.lfWeight = FW_MEDIUM;
    log.lfCharSet = EASTEUROPE_CHARSET;
    log.lfOutPrecision = OUT_RASTER_PRECIS;
    log.lfQuality = CLEARTYPE_QUALITY;
    CopyText(log.lfFaceName, TEXT("Tahoma"));
    HFONT font = CreateFontIndirectW(&log);
    SelectObject(frame.dc, font);
    // Draws the glyphs alone, without filling the cells behind them.
    SetBkMode(frame.dc, TRANSPARENT);
    SetTextColor(frame.dc, RGB(255, 255, 255));
    SetTextAlign(frame.dc, TA_LEFT | TA_TOP);
    // Each string must hold at least 20 characters, because draw passes 20 as the length whatever
    // the string.
    static const WCHAR* const LINES[] = {TEXT("Phone Messages Mail "), TEXT("Calendar Contacts Ab"),
                                         TEXT("Settings Wi-Fi 12:45"), TEXT("Web Browser Pages Go"),
                                         TEXT("Pictures and Videos "), TEXT("Music Player Radio 9"),
                                         TEXT("Tasks Notes Calcular"), TEXT("Games Cards Puzzle 5"),
                                         TEXT("File Manager Documen"), TEXT("Bluetooth Manager XY"),
                                         TEXT("Alarms Clock Timer 7"), TEXT("Voice Recorder Mic 3"),
                                         TEXT("Search Help Welcome!")};
    auto draw = [&] {
        // Lines start 48 pixels apart; the last starts at 4 + 12 * 48 = 580, so a 40-pixel cell
        // still ends inside the 640-pixel frame.
        for (int i = 0; i < 13; ++i) ExtTextOutW(frame.dc, 4, 4 + i * 48, 0, nullptr, LINES[i], 20, nullptr);
    };
    draw();  // warms the glyph cache
    for (auto _ : state) {
        draw();
        benchmark::ClobberMemory();
    }
    // Items are characters: 13 * 20 = 260 an iteration.
    state.SetItemsProcessed(state.iterations() * 13 * 20);
}

// Our skin decoded as every start decodes it; the file's row filters decide most of the time.
void BM_DecodeSkin(benchmark::State& state) {
    for (auto _ : state) {
        // The path is resolved under the device root, which main points at the assets folder
        // before the benchmarks run.
        HBITMAP skin = SHLoadImageFile(TEXT("\\default.png"));
        if (!skin) {
            state.SkipWithError("assets/default.png does not decode");
            return;
        }
        // Freed inside the loop, so the time covers the release too and memory does not grow with
        // the iterations.
        DeleteObject(skin);
    }
}

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_BitBltFrame);
BENCHMARK(BM_AlphaBlendBand);
BENCHMARK(BM_StretchSkinToScale2);
BENCHMARK(BM_TextTahoma40);
BENCHMARK(BM_DecodeSkin);

// Keeps each case's time per iteration, to print the ratios after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Skips aggregates and failed runs. With repetitions the last one overwrites the earlier ones.
    // Times are kept in the run's own unit, nanoseconds by default, which main's division by 1000
    // relies on.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    HostSetScreenSize(WIDTH, HEIGHT);
    setenv("TARVEL_DEVICE", TARVEL_SOURCE_DIR "/assets", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto base = reporter.times.find("BM_Memcpy");
    // Without a floor, as when a filter leaves BM_Memcpy out, there is nothing to divide by; the
    // run still counts as a success.
    if (base == reporter.times.end() || base->second <= 0) return 0;
    std::printf("\nAt %d x %d, against memcpy of one frame (%d bytes, %.1f us):\n", WIDTH, HEIGHT,
                WIDTH * HEIGHT * 4, base->second / 1000.0);
    // The map yields the cases sorted by name, and BM_Memcpy itself appears among them at 1.00.
    for (const auto& [name, time] : reporter.times)
        std::printf("  %-26s %10.1f us  %6.2f x memcpy\n", name.c_str(), time / 1000.0, time / base->second);
    return 0;
}
