// SHLoadImageFile: a PNG of the device decoded with libpng into a 32-bit bitmap. Alpha is
// dropped (the pictures drawn here have none that matters); a picture that cannot be decoded
// gives no bitmap.
#include <png.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/api/gdi.h"
#include "platform/host/api/shell.h"
#include "platform/common/ce_extras.h"
#include "platform/host/internal/bounded_read.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/surface.h"

namespace {

// A larger file is not a picture of the device: it is not opened.
constexpr size_t MAX_FILE_BYTES = 16u * 1024 * 1024;
// Larger pictures are refused before any pixel memory is taken: 16 MB of pixels at most.
constexpr png_uint_32 MAX_SIDE = 4096;
constexpr uint64_t MAX_PIXELS = 2048 * 2048;
// No single chunk may make the decoder hold more than this...
constexpr png_alloc_size_t MAX_CHUNK_BYTES = 8u * 1024 * 1024;
// ...and all it holds at once stays under this, whatever it only warns about.
constexpr size_t MAX_DECODER_BYTES = 24u * 1024 * 1024;

// The decoder's own memory, counted: a request past the budget fails as if memory were out.
struct Budget {
    size_t used;
};

png_voidp BudgetMalloc(png_structp png, png_alloc_size_t size) {
    auto* budget = static_cast<Budget*>(png_get_mem_ptr(png));
    if (size > MAX_DECODER_BYTES - budget->used) return nullptr;
    auto* block = static_cast<size_t*>(std::malloc(sizeof(std::max_align_t) + size));
    if (block == nullptr) return nullptr;
    *block = size;
    budget->used += size;
    return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}

void BudgetFree(png_structp png, png_voidp pointer) {
    if (pointer == nullptr) return;
    auto* block = reinterpret_cast<size_t*>(static_cast<char*>(pointer) - sizeof(std::max_align_t));
    static_cast<Budget*>(png_get_mem_ptr(png))->used -= *block;
    std::free(block);
}

struct Decode {
    FILE* file;
    png_structp png;
    png_infop info;
    HBITMAP bitmap;
    png_bytep* rows;
};

void OnWarning(png_structp, png_const_charp) {}
// A bad picture is an ordinary outcome here: no message, back to Run's setjmp.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Each row is read into the end of its bitmap row and widened to 0x00RRGGBB words from the front:
// a word never reaches the bytes of a pixel still to be read.
bool ReadPlainRows(Decode* decode, png_uint_32 width, png_uint_32 height, int channels) {
    png_read_update_info(decode->png, decode->info);
    if (png_get_rowbytes(decode->png, decode->info) != static_cast<png_size_t>(width) * channels) return false;
    decode->bitmap = CreateCompatibleBitmap(nullptr, static_cast<int>(width), static_cast<int>(height));
    HostSurface* surface = HostSurfaceOfBitmap(decode->bitmap);
    if (!surface) return false;
    for (png_uint_32 y = 0; y < height; ++y) {
        uint32_t* out = surface->pixels + static_cast<size_t>(y) * surface->pitch;
        png_bytep in = reinterpret_cast<png_bytep>(out) + static_cast<size_t>(width) * (4 - channels);
        png_read_row(decode->png, in, nullptr);
        for (png_uint_32 x = 0; x < width; ++x, in += channels)
            out[x] = static_cast<uint32_t>(in[0]) << 16 | static_cast<uint32_t>(in[1]) << 8 | in[2];
    }
    png_read_end(decode->png, nullptr);
    return true;
}

// Everything between setjmp and its longjmp lives in `decode`, never in locals of this frame.
bool Run(Decode* decode) {
    if (setjmp(png_jmpbuf(decode->png))) return false;
    png_structp png = decode->png;
    png_infop info = decode->info;
    png_init_io(png, decode->file);
    png_set_user_limits(png, MAX_SIDE, MAX_SIDE);
    png_set_chunk_malloc_max(png, MAX_CHUNK_BYTES);
    // Only the pixels matter here: every ancillary chunk but tRNS is skipped unread, so no
    // text, profile or unknown chunk is ever held, however large it claims to be.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_cache_max(png, 16);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    if (width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE ||
        static_cast<uint64_t>(width) * height > MAX_PIXELS)
        return false;

    // The usual skin, 8-bit RGB or RGBA in rows, is widened here: libpng's own transforms cost a
    // fifth of the decode.
    if (depth == 8 && interlace == PNG_INTERLACE_NONE &&
        (colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_RGB_ALPHA))
        return ReadPlainRows(decode, width, height, colorType == PNG_COLOR_TYPE_RGB ? 3 : 4);

    // Every kind of PNG becomes 8-bit RGB in the bitmap's pixel layout (0x00RRGGBB words).
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if constexpr (std::endian::native == std::endian::little) {
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) return false;

    decode->bitmap = CreateCompatibleBitmap(nullptr, static_cast<int>(width), static_cast<int>(height));
    HostSurface* surface = HostSurfaceOfBitmap(decode->bitmap);
    if (!surface) return false;
    decode->rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * height));
    for (png_uint_32 y = 0; y < height; ++y)
        decode->rows[y] = reinterpret_cast<png_bytep>(surface->pixels + static_cast<size_t>(y) * surface->pitch);
    png_read_image(png, decode->rows);
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

HBITMAP SHLoadImageFile(LPCWSTR fileName) {
    std::string path;
    if (!fileName || !HostMapDevicePath(fileName, &path)) return nullptr;
    int fd = -1;
    if (HostOpenRegularFile(path, MAX_FILE_BYTES, &fd) != HostFileCheck::OPENED) return nullptr;
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        close(fd);
        return nullptr;
    }

    png_byte signature[8];
    bool isPng = std::fread(signature, 1, sizeof signature, file) == sizeof signature &&
                 png_sig_cmp(signature, 0, sizeof signature) == 0;
    if (!isPng || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }

    Decode decode{file, nullptr, nullptr, nullptr, nullptr};
    Budget budget{0};
    decode.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning, &budget, BudgetMalloc,
                                          BudgetFree);
    if (decode.png) decode.info = png_create_info_struct(decode.png);
    bool ok = decode.info && Run(&decode);
    if (decode.rows) png_free(decode.png, decode.rows);
    png_destroy_read_struct(decode.png ? &decode.png : nullptr, decode.info ? &decode.info : nullptr, nullptr);
    std::fclose(file);
    if (!ok && decode.bitmap) {
        DeleteObject(decode.bitmap);
        decode.bitmap = nullptr;
    }
    return decode.bitmap;
}
