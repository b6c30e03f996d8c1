/*
 * Reads PNG files into separate colour and alpha arrays and compares pictures row by row. The row
 * comparisons and ListShift rest on RowsEqual, which looks at colours only, so a difference in
 * alpha alone goes unnoticed.
 */
#include "picture.h"

#include <png.h>

#include <algorithm>
#include <cstdint>

uint32_t Picture::At(int x, int y) const {
    // No pixel from ReadPicture equals this value, since those have a zero top byte.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFF000000u;
    return pixels[static_cast<size_t>(y) * width + x];
}

int Picture::AlphaAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return alpha.empty() ? 255 : alpha[static_cast<size_t>(y) * width + x];
}

bool Picture::RowsEqual(int y, const Picture& other, int otherY) const {
    if (other.width != width || y < 0 || y >= height || otherY < 0 || otherY >= other.height) return false;
    auto row = pixels.begin() + static_cast<size_t>(y) * width;
    return std::equal(row, row + width, other.pixels.begin() + static_cast<size_t>(otherY) * width);
}

bool SameRows(const Picture& a, const Picture& b, int from, int to) {
    // An empty range (from not below to) counts as the same.
    for (int y = from; y < to; ++y) {
        if (!a.RowsEqual(y, b, y)) return false;
    }
    return true;
}

bool SameFromRow(const Picture& a, const Picture& b, int from) {
    return a.width == b.width && a.height == b.height && !a.pixels.empty() && SameRows(a, b, from, a.height);
}

bool ReadPicture(const std::string& path, Picture* picture) {
    *picture = Picture{};
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Taken before format is overwritten: up to here it describes the file, afterwards the layout
    // asked for.
    bool withAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // libpng converts palette, grey and 16-bit files to this 8-bit layout, so the loop below needs
    // just two cases.
    image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    size_t channels = withAlpha ? 4 : 3;
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return false;
    picture->width = static_cast<int>(image.width);
    picture->height = static_cast<int>(image.height);
    picture->pixels.resize(bytes.size() / channels);
    if (withAlpha) picture->alpha.resize(picture->pixels.size());
    for (size_t i = 0; i < picture->pixels.size(); ++i) {
        const unsigned char* p = &bytes[i * channels];
        picture->pixels[i] = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        if (withAlpha) picture->alpha[i] = p[3];
    }
    return true;
}

Picture ReadPicture(const std::string& path) {
    Picture picture;
    ReadPicture(path, &picture);
    return picture;
}

int ListShift(const Picture& earlier, const Picture& later, int listTop, int listBottom, int overlap) {
    // The limit keeps at least overlap rows in common: a list from 100 to 300 with overlap 50
    // tries shifts up to 150. Of two equal magnitudes the positive one is tried first and wins.
    for (int magnitude = 0; magnitude <= listBottom - listTop - overlap; ++magnitude) {
        for (int s : {magnitude, -magnitude}) {
            // Keeps both y and y + s inside the list. For a list from 100 to 300, s = 30 compares
            // later rows 100 to 269 with earlier rows 130 to 299; s = -30 compares 130 to 299 with
            // 100 to 269.
            int from = std::max(listTop, listTop - s), to = std::min(listBottom, listBottom - s);
            bool all = true;
            for (int y = from; y < to && all; ++y) all = later.RowsEqual(y, earlier, y + s);
            if (all) return s;
        }
    }
    return INT32_MIN;
}
