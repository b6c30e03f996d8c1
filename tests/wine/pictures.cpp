#include "pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

struct Box {
    int left, top, right, bottom;  // inclusive
    int count;
};

// The most common colour on the ring just outside a box: what the text there is drawn on.
uint32_t Surround(const Picture& p, const Box& b) {
    // The ring is clipped to the picture, so a box touching an edge is judged by the sides that
    // remain; a box filling the whole picture has no ring and gives 0.
    std::map<uint32_t, int> seen;
    for (int y = b.top - 1; y <= b.bottom + 1; ++y) {
        for (int x = b.left - 1; x <= b.right + 1; ++x) {
            bool ring = y == b.top - 1 || y == b.bottom + 1 || x == b.left - 1 || x == b.right + 1;
            if (ring && x >= 0 && y >= 0 && x < p.width && y < p.height) ++seen[p.At(x, y)];
        }
    }
    uint32_t best = 0;
    int most = -1;
    // The map runs in rising colour order and only a larger count wins, so a tie goes to the
    // lowest colour value and the answer is repeatable.
    for (auto [colour, n] : seen) {
        if (n > most) {
            best = colour;
            most = n;
        }
    }
    return best;
}

// The pixels of a box that stand out from its background.
struct Ink {
    int count = 0;
    long long sumX = 0, sumY = 0;
    int CentreX() const { return count ? static_cast<int>(sumX / count) : -1; }
    int CentreY() const { return count ? static_cast<int>(sumY / count) : -1; }
};

Ink InkIn(const Picture& p, const Box& b, uint32_t ground) {
    Ink ink;
    for (int y = b.top; y <= b.bottom; ++y) {
        for (int x = b.left; x <= b.right; ++x) {
            uint32_t c = p.At(x, y);
            int distance = 0;
            for (int shift = 0; shift <= 16; shift += 8)
                distance += std::abs(static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((ground >> shift) & 0xFF));
            // The distance adds up the differences of the three channels. On a ground of 1A1D23,
            // white scores 229 + 226 + 220 = 675 and is ink, while 1A1D24 scores 1 and is not.
            if (distance > 96) {
                ++ink.count;
                ink.sumX += x;
                ink.sumY += y;
            }
        }
    }
    return ink;
}

// The largest difference of one colour channel between the pictures inside a box.
int LargestStep(const Picture& a, const Picture& b, const Box& box) {
    int largest = 0;
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x)
            for (int shift = 0; shift <= 16; shift += 8)
                largest = std::max(largest, std::abs(static_cast<int>((a.At(x, y) >> shift) & 0xFF) -
                                                     static_cast<int>((b.At(x, y) >> shift) & 0xFF)));
    return largest;
}

}  // namespace

// Differing pixels, joined into groups a pixel apart. A group no taller than a line of text, on the
// same background in both pictures and with ink in both in much the same place, is text whose
// rasterisation differs; any other is a fault.
std::vector<std::string> PictureDifferences(const Picture& a, const Picture& b, int* textGroups) {
    std::vector<std::string> faults;
    *textGroups = 0;
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) {
        faults.push_back("sizes " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and " +
                         std::to_string(b.width) + "x" + std::to_string(b.height));
        return faults;
    }
    const int w = a.width, h = a.height;
    const int maxTextHeight = 24 * std::max(1, std::min(w, h) / 240);
    std::vector<char> differs(static_cast<size_t>(w) * h, 0), grown(differs.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) differs[y * w + x] = a.At(x, y) != b.At(x, y);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (differs[y * w + x])
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h) grown[(y + dy) * w + x + dx] = 1;
    std::vector<char> seen(differs.size(), 0);
    std::vector<Box> textBoxes;
    for (int start = 0; start < w * h; ++start) {
        if (!grown[start] || seen[start]) continue;
        Box box = {w, h, -1, -1, 0};
        std::vector<int> stack = {start};
        seen[start] = 1;
        while (!stack.empty()) {
            int at = stack.back();
            stack.pop_back();
            int x = at % w, y = at / w;
            if (differs[at]) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
                ++box.count;
            }
            const int next[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (auto& d : next) {
                int nx = x + d[0], ny = y + d[1];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h || !grown[ny * w + nx] || seen[ny * w + nx]) continue;
                seen[ny * w + nx] = 1;
                stack.push_back(ny * w + nx);
            }
        }
        if (box.count == 0) continue;
        if (box.bottom - box.top + 1 <= maxTextHeight && Surround(a, box) == Surround(b, box)) {
            textBoxes.push_back(box);
            continue;
        }
        char line[200];
        std::snprintf(line, sizeof line, "%d pixels differ in (%d,%d)-(%d,%d), e.g. %06X and %06X at (%d,%d)",
                      box.count, box.left, box.top, box.right, box.bottom, a.At(box.left, box.top),
                      b.At(box.left, box.top), box.left, box.top);
        faults.push_back(line);
    }

    // Glyphs of one line join into the line: the same text drawn a little differently has ink in
    // both pictures, in much the same place.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < textBoxes.size() && !merged; ++i) {
            for (size_t j = i + 1; j < textBoxes.size() && !merged; ++j) {
                Box& p = textBoxes[i];
                const Box& q = textBoxes[j];
                bool sameLine = p.top <= q.bottom && q.top <= p.bottom;
                int gap = std::max(p.left, q.left) - std::min(p.right, q.right);
                if (!sameLine || gap > maxTextHeight || std::max(p.bottom, q.bottom) - std::min(p.top, q.top) + 1 > maxTextHeight)
                    continue;
                p = Box{std::min(p.left, q.left), std::min(p.top, q.top), std::max(p.right, q.right),
                        std::max(p.bottom, q.bottom), p.count + q.count};
                textBoxes.erase(textBoxes.begin() + j);
                merged = true;
            }
        }
    }
    const int slack = 4 * std::max(1, std::min(w, h) / 240);
    for (const Box& box : textBoxes) {
        uint32_t ground = Surround(a, box);
        Ink inkA = InkIn(a, box, ground), inkB = InkIn(b, box, ground);
        if (inkA.count > 0 && inkB.count > 0 && std::abs(inkA.CentreX() - inkB.CentreX()) <= slack &&
            std::abs(inkA.CentreY() - inkB.CentreY()) <= slack) {
            ++*textGroups;
            continue;
        }
        // A glyph's edge whose coverage the two rasterisers round a step apart has no ink to
        // compare: text drawn differently too.
        if (LargestStep(a, b, box) <= 1) {
            ++*textGroups;
            continue;
        }
        char line[200];
        std::snprintf(line, sizeof line,
                      "text in (%d,%d)-(%d,%d) differs beyond its drawing: ink of %d and %d pixels centred at (%d,%d) "
                      "and (%d,%d)",
                      box.left, box.top, box.right, box.bottom, inkA.count, inkB.count, inkA.CentreX(), inkA.CentreY(),
                      inkB.CentreX(), inkB.CentreY());
        faults.push_back(line);
    }
    return faults;
}
