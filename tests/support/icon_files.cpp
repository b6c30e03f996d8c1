/*
 * Packs 32-bit pixels into PNG files through libpng's simplified API and builds a plain picture in
 * the same packing, so that what InsetSquare returns can go straight to WriteRgbaPng.
 */
#include "support/icon_files.h"

#include <png.h>

#include <cstring>
#include <filesystem>

bool WriteRgbaPng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 4);
    // The shorter of the two ends the loop: missing pixels stay zero, which is transparent, and
    // surplus ones are dropped.
    for (size_t i = 0; i < pixels.size() && i * 4 < bytes.size(); ++i) {
        // PNG_FORMAT_RGBA takes bytes in the order R, G, B, A, so 0x80FF0000 becomes FF 00 00 80.
        bytes[i * 4] = static_cast<uint8_t>(pixels[i] >> 16);
        bytes[i * 4 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        bytes[i * 4 + 2] = static_cast<uint8_t>(pixels[i]);
        bytes[i * 4 + 3] = static_cast<uint8_t>(pixels[i] >> 24);
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

std::vector<uint32_t> InsetSquare(int side, int inset, uint32_t argb) {
    std::vector<uint32_t> pixels(static_cast<size_t>(side) * side, 0);
    // Side 8 with inset 2 fills 2 to 5 both ways; inset 4 fills nothing.
    for (int y = inset; y < side - inset; ++y)
        for (int x = inset; x < side - inset; ++x) pixels[static_cast<size_t>(y) * side + x] = argb;
    return pixels;
}
