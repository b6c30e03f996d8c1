// A skin picture of any bytes: it decodes into a bitmap or gives none, and the skin load
// stretches whatever it gave to the skin's grid.
#include <cstring>

#include "fuzz/support/fuzz_device.h"
#include "platform/win32.h"
#include "shared/skin/skin.h"

namespace {

uint32_t Crc(const uint8_t* bytes, size_t size) {
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc ^ 0xFFFFFFFF;
}

// Mutations rarely keep a chunk's CRC right, and libpng stops at a wrong one: every whole chunk
// after the signature gets its correct CRC, so the fuzzer reaches what lies behind.
std::string WithCorrectCrcs(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto* at = reinterpret_cast<uint8_t*>(bytes.data());
    size_t offset = 8;
    while (offset + 12 <= size) {
        uint32_t length = static_cast<uint32_t>(at[offset]) << 24 | at[offset + 1] << 16 | at[offset + 2] << 8 | at[offset + 3];
        if (length > size - offset - 12) break;
        uint32_t crc = Crc(at + offset + 4, length + 4);
        for (int i = 0; i < 4; ++i) at[offset + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        offset += 12 + length;
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TempDevice& device = FuzzDevice();
    device.WriteFile("skin.png", WithCorrectCrcs(data, size));
    HBITMAP bitmap = SHLoadImageFile(TEXT("\\skin.png"));
    if (bitmap != nullptr) DeleteObject(bitmap);

    HDC screen = GetDC(nullptr);
    HDC holder = CreateCompatibleDC(screen);
    skinImage = SkinImage{};
    LoadSkin(screen, holder, TEXT("\\skin.png"));
    SkinColor(0);
    DeleteDC(skinImage.skinDC);
    DeleteObject(skinImage.bitmap);
    skinImage = SkinImage{};
    DeleteDC(holder);
    ReleaseDC(nullptr, screen);
    return 0;
}
