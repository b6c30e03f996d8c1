// The picture a skin description paints: RGB floats (0..1, premultiplied by the coverage), shapes laid
// over it with coverage from supersampling, written out as an 8-bit RGB PNG, or RGBA for a canvas
// that starts transparent (an icon, whose corners must show what lies under it).
#pragma once

#include <functional>
#include <string>
#include <vector>

struct Colour {
    float r, g, b, a;  // 0..1
};

struct Box {
    double left, top, right, bottom;  // pixels
};

// True when the point (pixels, x right, y down) lies inside the shape.
using InsideTest = std::function<bool(double x, double y)>;
// The colour of the paint at a point; lets a gradient vary across its shape.
using PaintAt = std::function<Colour(double x, double y)>;

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<float> rgb;    // width * height * 3
    std::vector<float> cover;  // width * height, how much of each pixel is painted (1 when opaque)
    bool transparent = false;  // started uncovered; written with its alpha
    Box clip;                  // shapes are drawn only inside it
};

// An opaque black canvas, or a transparent one that only its shapes cover.
void StartCanvas(Canvas* canvas, int width, int height, bool transparent = false);
// Covers every pixel of bounds (intersected with the clip) by the shape, 4 x 4 samples a pixel.
void PaintShape(Canvas* canvas, const Box& bounds, const InsideTest& inside, const PaintAt& paint);
// Adds a fixed pseudo-random brightness of up to +-amount (0..1) to every pixel of the box.
void AddNoise(Canvas* canvas, const Box& box, double amount, unsigned seed);
bool WritePng(const Canvas& canvas, const std::string& path, std::string* error);
