/*
 * Encodes a canvas as an uncompressed 24-bit BMP in memory and, separately, stores a byte string
 * on disk. The encoder shrinks as it goes, averaging each factor x factor block of canvas pixels
 * into one output pixel.
 */
#include "BmpFile.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <system_error>

namespace samples {

namespace {

// Low byte first whatever the host's byte order, as BMP fields are little-endian.
void put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

uint8_t toByte(float x) {
    return static_cast<uint8_t>(std::lround(clamp01(x) * 255));
}

} // namespace

std::string encodeBmp(Canvas& c, int factor) {
    // factor must be at least 1; the division drops leftover columns and rows, so 805 wide at
    // factor 4 gives 201.
    const int width = c.w / factor, height = c.h / factor;
    // BMP rows fill whole 4-byte units: width 5 needs 15 bytes and takes 16, one of them padding.
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
    std::string out;
    out.reserve(54 + imageBytes);
    out += "BM";
    put32(out, 54 + imageBytes);
    put32(out, 0);
    // Pixels start after the 14-byte file header and the 40-byte info header.
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<uint32_t>(width));
    put32(out, static_cast<uint32_t>(height)); // positive: rows bottom-up
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, imageBytes);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    const float norm = 1.0f / static_cast<float>(factor * factor);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            Color sum;
            for (int sy = 0; sy < factor; ++sy)
                for (int sx = 0; sx < factor; ++sx)
                    sum = sum + c.at(x * factor + sx, y * factor + sy);
            sum = sum * norm;
            out.push_back(static_cast<char>(toByte(sum.b)));
            out.push_back(static_cast<char>(toByte(sum.g)));
            out.push_back(static_cast<char>(toByte(sum.r)));
        }
        out.append(rowBytes - static_cast<uint32_t>(width) * 3, '\0');
    }
    return out;
}

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
    // Written under a neighbouring name and then renamed, so path never shows a half-written file.
    std::filesystem::path temp = path;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush())
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace samples
