// Writes the seed inputs of the fuzzers: the shipped settings file and a few hand-edited
// variants, and small BMPs of every form the photo loader reads.
//
//   norvi_fuzz_seeds SETTEI_INI PROFILE_FOLDER PHOTO_FOLDER
#include "tests/photos/BmpBytes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bmptest::Rgb gradient(int x, int y) {
    return {static_cast<uint8_t>(x * 29), static_cast<uint8_t>(y * 41), 200};
}

uint8_t stripes(int x, int y) {
    return static_cast<uint8_t>((x / 3 + y) % 3);
}

// Forms the test fixtures do not make, as headers and a few pixel bytes, so that the
// decoder's other paths are in reach of the mutations: 1- and 4-bit palettes, RLE4, 16-bit
// and 32-bit bit fields, the old 12-byte core header and the 124-byte version 5 header.
std::string withPixels(std::string bytes, const std::string& pixels) {
    bytes += pixels;
    bmptest::finish(bytes);
    return bytes;
}

std::string bitFields(int bits, uint32_t red, uint32_t green, uint32_t blue,
                      const std::string& pixels) {
    std::string bytes = bmptest::headers(2, 2, bits, 3, {});
    std::string masks(12, '\0');
    bmptest::put32(masks, 0, red);
    bmptest::put32(masks, 4, green);
    bmptest::put32(masks, 8, blue);
    bytes += masks;
    bmptest::put32(bytes, 10, static_cast<uint32_t>(bytes.size()));
    return withPixels(bytes, pixels);
}

std::string coreHeader() {
    std::string bytes(26, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    bmptest::put32(bytes, 10, 26 + 2 * 3);
    bmptest::put32(bytes, 14, 12);
    bmptest::put16(bytes, 18, 2); // width and height are 16-bit here
    bmptest::put16(bytes, 20, 2);
    bmptest::put16(bytes, 22, 1);
    bmptest::put16(bytes, 24, 1);
    bytes += std::string("\0\0\0\xff\xff\xff", 6); // a 3-byte palette entry each
    return withPixels(bytes, std::string("\x40\0\0\0\x80\0\0\0", 8));
}

std::string version5Header() {
    std::string bytes = bmptest::headers(2, 2, 32, 0, {});
    bytes.resize(14 + 124, '\0');
    bmptest::put32(bytes, 10, 14 + 124);
    bmptest::put32(bytes, 14, 124);
    return withPixels(bytes, std::string(16, '\x7f'));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SETTEI_INI PROFILE_FOLDER PHOTO_FOLDER\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string shipped((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (shipped.empty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::filesystem::path profile = argv[2];
    const std::filesystem::path photo = argv[3];
    std::filesystem::create_directories(profile);
    std::filesystem::create_directories(photo);

    // VALUE \0 KEY \0 FILE; "ノルビ" in CP932.
    const std::string nul(1, '\0');
    const std::string name = "\x83\x6D\x83\x8B\x83\x72";
    const std::vector<std::pair<const char*, std::string>> profiles = {
        {"shipped", shipped},
        {"shortcut-name", name + nul + "SHORTCUT" + nul + shipped},
        {"new-key", "-0.020000" + nul + "KAKUDO" + nul + "[DATA]\r\nNORVI=1\r\n"},
        {"line-feeds-no-end", "[data]\nL=6\nN=2"},
        {"quotes-and-sections",
         "; comment\r\n[other]\r\nL=1\r\n [ DATA ] \r\n L = \"6\" \r\nS='x'\r\n[DATA]\r\nL=8\r\n"},
        {"no-section", "L=6\r\nN=2\r\n"},
    };
    for (const auto& [file, bytes] : profiles)
        write(profile / file, bytes);

    const std::vector<bmptest::Rgb> palette = {{0, 0, 0}, {250, 10, 10}, {10, 250, 10}};
    const std::vector<std::pair<const char*, std::string>> photos = {
        {"rgb24.bmp", bmptest::bmp24(8, 6, gradient)},
        {"rgb24-top-down.bmp", bmptest::bmp24(8, 6, gradient, true)},
        {"rgb32.bmp", bmptest::bmpDirect(5, 4, gradient, 32, false)},
        {"palette8.bmp", bmptest::bmp8(9, 7, palette, stripes)},
        {"rle8.bmp", bmptest::rle8(9, 7, palette, stripes)},
        {"rle8-short.bmp", bmptest::rle8(9, 7, palette, stripes, 3)},
        {"wide-and-flat.bmp", bmptest::bmp24(131, 2, gradient)},
        {"palette1.bmp",
         withPixels(bmptest::headers(8, 2, 1, 0, palette), std::string("\xa5\0\0\0\x5a\0\0\0", 8))},
        {"palette4.bmp", withPixels(bmptest::headers(4, 2, 4, 0, palette),
                                    std::string("\x01\x22\0\0\x10\x21\0\0", 8))},
        // Runs, an absolute run, a delta, end of line, end of bitmap.
        {"rle4.bmp", withPixels(bmptest::headers(6, 3, 4, 2, palette),
                                std::string("\x04\x12\0\0\0\x04\x21\x20\0\x02\x01\x00"
                                            "\x02\x11\0\0\0\x01",
                                            18))},
        {"bitfields16.bmp", bitFields(16, 0xF800, 0x07E0, 0x001F, std::string(8, '\x5a'))},
        {"bitfields32.bmp",
         bitFields(32, 0x00FF0000, 0x0000FF00, 0x000000FF, std::string(16, '\x33'))},
        {"core-header.bmp", coreHeader()},
        {"version5-header.bmp", version5Header()},
    };
    for (const auto& [file, bytes] : photos)
        write(photo / file, bytes);
    return 0;
}
