// A PNG of our own making: 8-bit RGB, every row unfiltered, the image data in stored (uncompressed)
// deflate blocks, so that no compression library is needed.
#define TARVEL_PLATFORM_CALLS
#include "win32.h"

#include <cstdio>
#include <vector>

#include "platform/windows/run_setup.h"

namespace {

// A stored block gives its length in 16 bits, so no block can hold more.
const size_t STORED_BLOCK_MAX = 65535;

// Inverts the running value on entry and exit, so a result passed back as crc continues the sum
// over further bytes. The table is filled on the first call and kept.
uint32_t Crc(const unsigned char* data, size_t size, uint32_t crc = 0) {
    static uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        made = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBig(std::vector<unsigned char>* out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<unsigned char>(value >> shift));
}

// The length counts the data alone, while the CRC covers the four type letters and the data, which
// is why both are joined in body first.
void PutChunk(std::vector<unsigned char>* file, const char* type, const std::vector<unsigned char>& data) {
    PutBig(file, static_cast<uint32_t>(data.size()));
    std::vector<unsigned char> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    file->insert(file->end(), body.begin(), body.end());
    PutBig(file, Crc(body.data(), body.size()));
}

}  // namespace

bool TarvelWritePng(const std::wstring& path, const unsigned char* rgb, int width, int height) {
    std::vector<unsigned char> raw;
    // Each row takes a filter byte and three bytes per pixel: 2 by 2 pixels make 14 bytes.
    raw.reserve(static_cast<size_t>(height) * (width * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const unsigned char* row = rgb + static_cast<size_t>(y) * width * 3;
        raw.insert(raw.end(), row, row + static_cast<size_t>(width) * 3);
    }

    std::vector<unsigned char> header;
    PutBig(&header, static_cast<uint32_t>(width));
    PutBig(&header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // depth 8, RGB, deflate, no filter choice, no interlace

    std::vector<unsigned char> zlib = {0x78, 0x01};
    // Adler-32 of the unpacked rows, without the block headers. Reducing at each step keeps both
    // sums below 65521, so b fits the upper half of the final word.
    uint32_t a = 1, b = 0;
    for (unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // 70000 bytes become a block of 65535 marked 0 and one of 4465 marked 1. Empty data still gets
    // one final block.
    for (size_t at = 0; at < raw.size() || at == 0; at += STORED_BLOCK_MAX) {
        size_t n = raw.size() - at < STORED_BLOCK_MAX ? raw.size() - at : STORED_BLOCK_MAX;
        bool last = at + n >= raw.size();
        zlib.push_back(last ? 1 : 0);
        zlib.push_back(static_cast<unsigned char>(n & 0xFF));
        zlib.push_back(static_cast<unsigned char>(n >> 8));
        // The length and its complement go low byte first, unlike the numbers PutBig writes.
        zlib.push_back(static_cast<unsigned char>(~n & 0xFF));
        zlib.push_back(static_cast<unsigned char>((~n >> 8) & 0xFF));
        zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + n);
        if (raw.empty()) break;
    }
    PutBig(&zlib, (b << 16) | a);

    std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(&file, "IHDR", header);
    PutChunk(&file, "IDAT", zlib);
    PutChunk(&file, "IEND", {});

    // Whole or not at all: a reader waiting for the picture never sees a part of it.
    std::wstring temporary = path + L".tmp";
    FILE* out = _wfopen(temporary.c_str(), L"wb");
    if (out == NULL) return false;
    bool ok = fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose stands first so that the file is closed even after a short write; it also reports
    // failures in flushing buffered bytes.
    ok = fclose(out) == 0 && ok;
    ok = ok && MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!ok) DeleteFileW(temporary.c_str());
    return ok;
}
