// BMP files built byte by byte for the photo loader's tests and the batch benchmark.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace bmptest {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// Colour or palette index of image pixel (x, y), y counted from the image's top row.
using ColourAt = std::function<Rgb(int x, int y)>;
using IndexAt = std::function<uint8_t(int x, int y)>;

inline void put16(std::string& bytes, std::size_t at, uint32_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

inline void put32(std::string& bytes, std::size_t at, uint32_t value) {
    put16(bytes, at, value & 0xFFFF);
    put16(bytes, at + 2, value >> 16);
}

// File header and 40-byte information header, followed by the palette.
inline std::string headers(int width, int height, int bits, int compression,
                           const std::vector<Rgb>& palette) {
    std::string bytes(54 + palette.size() * 4, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, 10, static_cast<uint32_t>(bytes.size())); // pixel data follows
    put32(bytes, 14, 40);
    put32(bytes, 18, static_cast<uint32_t>(width));
    put32(bytes, 22, static_cast<uint32_t>(height));
    put16(bytes, 26, 1);
    put16(bytes, 28, static_cast<uint32_t>(bits));
    put32(bytes, 30, static_cast<uint32_t>(compression));
    put32(bytes, 46, static_cast<uint32_t>(palette.size()));
    for (std::size_t i = 0; i < palette.size(); ++i) {
        bytes[54 + i * 4] = static_cast<char>(palette[i].b);
        bytes[55 + i * 4] = static_cast<char>(palette[i].g);
        bytes[56 + i * 4] = static_cast<char>(palette[i].r);
    }
    return bytes;
}

inline void finish(std::string& bytes) {
    put32(bytes, 2, static_cast<uint32_t>(bytes.size()));
}

// Stored row number `stored` holds image row y (from the top).
inline int imageRow(int stored, int height, bool topDown) {
    return topDown ? stored : height - 1 - stored;
}

// Uncompressed 24- or 32-bit BMP; topDown stores the top row first under a negative height.
inline std::string bmpDirect(int width, int height, const ColourAt& colour, int bits,
                             bool topDown) {
    std::string bytes = headers(width, topDown ? -height : height, bits, 0, {});
    const std::size_t pixelBytes = static_cast<std::size_t>(bits) / 8;
    const std::size_t stride = (static_cast<std::size_t>(width) * pixelBytes + 3) / 4 * 4;
    for (int stored = 0; stored < height; ++stored) {
        std::string row(stride, '\0');
        const int y = imageRow(stored, height, topDown);
        for (int x = 0; x < width; ++x) {
            const Rgb c = colour(x, y);
            row[x * pixelBytes] = static_cast<char>(c.b);
            row[x * pixelBytes + 1] = static_cast<char>(c.g);
            row[x * pixelBytes + 2] = static_cast<char>(c.r);
        }
        bytes += row;
    }
    finish(bytes);
    return bytes;
}

inline std::string bmp24(int width, int height, const ColourAt& colour, bool topDown = false) {
    return bmpDirect(width, height, colour, 24, topDown);
}

// Uncompressed 8-bit palette BMP.
inline std::string bmp8(int width, int height, const std::vector<Rgb>& palette,
                        const IndexAt& index) {
    std::string bytes = headers(width, height, 8, 0, palette);
    const std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
    for (int stored = 0; stored < height; ++stored) {
        std::string row(stride, '\0');
        for (int x = 0; x < width; ++x)
            row[x] = static_cast<char>(index(x, imageRow(stored, height, false)));
        bytes += row;
    }
    finish(bytes);
    return bytes;
}

// RLE8 BMP: runs of equal indices, an end-of-line after each row, then end-of-bitmap.
// With rowsEncoded < height the bitmap ends early and the upper rows are left unset.
inline std::string rle8(int width, int height, const std::vector<Rgb>& palette,
                        const IndexAt& index, int rowsEncoded = -1) {
    std::string bytes = headers(width, height, 8, 1, palette);
    if (rowsEncoded < 0)
        rowsEncoded = height;
    for (int stored = 0; stored < rowsEncoded; ++stored) {
        const int y = imageRow(stored, height, false);
        for (int x = 0; x < width;) {
            const uint8_t value = index(x, y);
            int run = 1;
            while (x + run < width && run < 255 && index(x + run, y) == value)
                ++run;
            bytes += static_cast<char>(run);
            bytes += static_cast<char>(value);
            x += run;
        }
        bytes += std::string("\0\0", 2);
    }
    bytes += std::string("\0\1", 2);
    finish(bytes);
    return bytes;
}

inline ColourAt solid(Rgb colour) {
    return [colour](int, int) { return colour; };
}

} // namespace bmptest
