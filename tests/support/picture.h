// A captured screen or a skin read back from its PNG, for tests that check what a program drew.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row (straight colours of a file with alpha)
    std::vector<uint8_t> alpha;    // row by row; empty for a file without alpha
    // 0xRRGGBB, or 0xFF000000 outside the picture.
    uint32_t At(int x, int y) const;
    // 0 (transparent) to 255; 255 everywhere in a file without alpha, 0 outside the picture.
    int AlphaAt(int x, int y) const;
    // Whether row y shows what row otherY of the other picture shows; false for a row outside either.
    bool RowsEqual(int y, const Picture& other, int otherY) const;
};

// Whether rows [from, to) of two pictures show the same; false where either lacks one of them.
bool SameRows(const Picture& a, const Picture& b, int from, int to);
// The same from `from` to the end, the two pictures of one size and not empty (a status strip
// above `from` shows the host's clock, which may turn between two pictures).
bool SameFromRow(const Picture& a, const Picture& b, int from);

// False, leaving the picture empty, when the file cannot be read as a PNG.
bool ReadPicture(const std::string& path, Picture* picture);
Picture ReadPicture(const std::string& path);

// How far the list of later lies below that of earlier in content offsets: the shift s for which
// every list row y (listTop to listBottom) of later shows what row y + s of earlier shows, over at
// least `overlap` rows. The smallest such shift wins; INT32_MIN when none fits.
int ListShift(const Picture& earlier, const Picture& later, int listTop, int listBottom, int overlap);
