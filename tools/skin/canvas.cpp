/*
 * Paints shapes and noise into a float picture in memory and then writes it out as a PNG.
 * StartCanvas has to come first, because it sizes both buffers and sets the clip that PaintShape
 * reads. PaintShape and AddNoise then change the pixels in call order, each working on what the
 * earlier calls left. WritePng only reads the canvas: it encodes it once per filter choice, picks
 * one result by size and puts that on disk.
 */
#include "canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Per axis, so 16 tests a pixel, and edge coverage moves in steps of 1/16.
const int SAMPLES = 4;

}  // namespace

void StartCanvas(Canvas* canvas, int width, int height, bool transparent) {
    canvas->width = width;
    canvas->height = height;
    canvas->rgb.assign(static_cast<size_t>(width) * height * 3, 0.0f);
    // An opaque canvas stays at 1 through later painting, since PaintShape only adds a share of
    // what is still uncovered.
    canvas->cover.assign(static_cast<size_t>(width) * height, transparent ? 0.0f : 1.0f);
    canvas->transparent = transparent;
    canvas->clip = {0, 0, static_cast<double>(width), static_cast<double>(height)};
}

// The shape is tested at each sample, but the paint is asked once per pixel, at its centre, which
// may lie just outside the shape on an edge. An empty intersection with the clip paints nothing.
void PaintShape(Canvas* canvas, const Box& bounds, const InsideTest& inside, const PaintAt& paint) {
    Box area = {std::max(bounds.left, canvas->clip.left), std::max(bounds.top, canvas->clip.top),
                std::min(bounds.right, canvas->clip.right), std::min(bounds.bottom, canvas->clip.bottom)};
    // Rounded outwards so that partly covered border pixels are visited. With left 2.5 and right
    // 4.25 the columns are 2 to 4, and the sample test below leaves column 2 half and column 4 a
    // quarter covered.
    int x0 = std::max(0, static_cast<int>(std::floor(area.left)));
    int y0 = std::max(0, static_cast<int>(std::floor(area.top)));
    int x1 = std::min(canvas->width, static_cast<int>(std::ceil(area.right)));
    int y1 = std::min(canvas->height, static_cast<int>(std::ceil(area.bottom)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < SAMPLES; ++sy) {
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    double px = x + (sx + 0.5) / SAMPLES;
                    double py = y + (sy + 0.5) / SAMPLES;
                    // Half-open, so a sample on the edge shared by two adjoining boxes counts for
                    // one of them only.
                    if (px < area.left || px >= area.right || py < area.top || py >= area.bottom) continue;
                    if (inside(px, py)) ++hits;
                }
            }
            if (hits == 0) continue;
            Colour c = paint(x + 0.5, y + 0.5);
            float cover = c.a * hits / static_cast<float>(SAMPLES * SAMPLES);
            size_t at = static_cast<size_t>(y) * canvas->width + x;
            float* p = &canvas->rgb[at * 3];
            // The paint's colour is straight; this blend premultiplies it. White at cover 0.25 on
            // an empty pixel gives 0.25 in both buffers, and a second coat gives 0.4375.
            p[0] += (c.r - p[0]) * cover;
            p[1] += (c.g - p[1]) * cover;
            p[2] += (c.b - p[2]) * cover;
            canvas->cover[at] += (1.0f - canvas->cover[at]) * cover;
        }
    }
}

// Box edges are cut to whole pixels, and the clip is not applied.
void AddNoise(Canvas* canvas, const Box& box, double amount, unsigned seed) {
    int x0 = std::max(0, static_cast<int>(box.left));
    int y0 = std::max(0, static_cast<int>(box.top));
    int x1 = std::min(canvas->width, static_cast<int>(box.right));
    int y1 = std::min(canvas->height, static_cast<int>(box.bottom));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Depends on seed and position alone, so the same call repeats the same grain; the
            // unsigned products may wrap.
            unsigned h = seed * 2654435761u ^ static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            // The low 16 bits map 0 to -amount and 65535 to +amount. All three channels share the
            // delta, so grey stays grey.
            float delta = static_cast<float>(amount * ((h & 0xffff) / 32767.5 - 1.0));
            size_t at = static_cast<size_t>(y) * canvas->width + x;
            float* p = &canvas->rgb[at * 3];
            // Premultiplied: the noise is as strong as the pixel is covered.
            float covered = canvas->cover[at];
            // A premultiplied channel may not exceed its cover, or dividing by it on export would
            // pass 1.
            for (int i = 0; i < 3; ++i) p[i] = std::clamp(p[i] + delta * covered, 0.0f, covered);
        }
    }
}

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<png_byte>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Needed because libpng's default flush would treat the io pointer, here a vector, as a FILE.
void FlushNothing(png_structp) {}

// Kept free of objects with destructors: libpng reports errors by longjmp.
bool EncodeRows(png_structp png, png_infop info, std::vector<png_byte>* out, int filters, const Canvas& canvas,
                png_byte* row) {
    // Any libpng error in the calls below lands here a second time and returns false.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, AppendBytes, FlushNothing);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_set_IHDR(png, info, canvas.width, canvas.height, 8, canvas.transparent ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    int channels = canvas.transparent ? 4 : 3;
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            size_t at = static_cast<size_t>(y) * canvas.width + x;
            const float* p = &canvas.rgb[at * 3];
            png_byte* out = row + static_cast<size_t>(x) * channels;
            // PNG's colours are straight: the premultiplied ones divided by their cover.
            float covered = canvas.cover[at];
            // Uncovered pixels skip the division by zero. A channel of 0.25 under cover 0.5
            // becomes 0.5, written as 128.
            float scale = canvas.transparent && covered > 0.0f ? 1.0f / covered : 1.0f;
            for (int i = 0; i < 3; ++i) out[i] = static_cast<png_byte>(std::lround(std::clamp(p[i] * scale, 0.0f, 1.0f) * 255.0f));
            if (canvas.transparent) out[3] = static_cast<png_byte>(std::lround(std::clamp(covered, 0.0f, 1.0f) * 255.0f));
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

bool Encode(const Canvas& canvas, int filters, std::vector<png_byte>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Four bytes a pixel is enough for either format.
    std::vector<png_byte> row(static_cast<size_t>(canvas.width) * 4);
    bool ok = png != nullptr && info != nullptr && EncodeRows(png, info, out, filters, canvas, row.data());
    png_destroy_write_struct(&png, &info);
    return ok;
}

// Row filters from the cheapest to undo at every start of a program to the dearest; Paeth alone
// was three quarters of a start's instructions.
constexpr int FILTERS_BY_DECODE_COST[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG,
                                          PNG_FILTER_PAETH, PNG_ALL_FILTERS};
// A cheaper filter is kept while its file is at most this much larger than the smallest.
constexpr double SIZE_ALLOWANCE = 1.10;

}  // namespace

bool WritePng(const Canvas& canvas, const std::string& path, std::string* error) {
    std::vector<std::vector<png_byte>> encoded;
    size_t smallest = SIZE_MAX;
    for (int filters : FILTERS_BY_DECODE_COST) {
        encoded.emplace_back();
        if (!Encode(canvas, filters, &encoded.back())) {
            *error = "cannot encode " + path;
            return false;
        }
        smallest = std::min(smallest, encoded.back().size());
    }
    // The loop always finds a match, as the smallest file meets its own limit. With 100000 bytes
    // smallest, 150000 unfiltered is passed over and 108000 with Sub is taken.
    const std::vector<png_byte>* chosen = &encoded.back();
    for (const auto& bytes : encoded) {
        if (static_cast<double>(bytes.size()) <= static_cast<double>(smallest) * SIZE_ALLOWANCE) {
            chosen = &bytes;
            break;
        }
    }
    // Opened only after all encoding succeeded, so an encoding failure leaves an existing file
    // untouched.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) {
        *error = "cannot write " + path;
        return false;
    }
    bool ok = std::fwrite(chosen->data(), 1, chosen->size(), file.get()) == chosen->size();
    if (!ok) *error = "cannot write " + path;
    return ok && std::fflush(file.get()) == 0;
}
