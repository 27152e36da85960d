// Paints the sample photos that come with the program: procedural pictures (a sunset over
// the sea, mountains, a starry night ...) written as plain 24-bit bottom-up BMP files.
//
//   make_sample_photos <folder> [count] [width] [height]
//
// A folder that already holds photos (any *.bmp or *.dat) is left alone: a rebuild must
// never clash with photos converted to ".dat" at start-up nor replace the user's own.

#include "BmpFile.h"
#include "Canvas.h"
#include "Scenes.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace fs = std::filesystem;
using namespace samples;

namespace {

struct Scene {
    const char* name;
    void (*paint)(Canvas&, std::mt19937&, uint32_t);
};

// Photo i shows scene i modulo the count, so the order here is the order of the files.
const Scene kScenes[] = {
    {"sunset", sunsetSea},
    {"mountains", mountains},
    {"starry_night", starryNight},
    {"flowers", flowers},
    {"aurora", aurora},
    {"lake", lake},
    {"autumn_leaves", autumnLeaves},
    {"ocean", oceanBeach},
    {"city_dusk", cityDusk},
    {"meadow", meadow},
    {"dunes", dunes},
    {"cherry_blossom", cherryBlossom},
    {"rainbow", rainbow},
    {"misty_forest", mistyForest},
};
constexpr int kSceneCount = static_cast<int>(std::size(kScenes));

bool holdsPhotos(const fs::path& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        if (ext == ".bmp" || ext == ".dat")
            return true;
    }
    return false;
}

bool parseNumber(const char* text, int lo, int hi, int& value) {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || n < lo || n > hi)
        return false;
    value = static_cast<int>(n);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int count = kSceneCount, width = 256, height = 256;
    if (argc < 2 || argc > 5 || (argc > 2 && !parseNumber(argv[2], 1, 1000, count)) ||
        (argc > 3 && !parseNumber(argv[3], 16, 4096, width)) ||
        (argc > 4 && !parseNumber(argv[4], 16, 4096, height))) {
        std::fprintf(stderr, "usage: make_sample_photos <folder> [count 1-1000] [width 16-4096] "
                             "[height 16-4096]\n");
        return 2;
    }
    const fs::path folder = argv[1];
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
        std::fprintf(stderr, "make_sample_photos: cannot create the folder %s\n", argv[1]);
        return 1;
    }
    if (holdsPhotos(folder)) {
        std::printf("make_sample_photos: %s already holds photos; nothing written\n", argv[1]);
        return 0;
    }

    constexpr int kSupersample = 2;
    for (int i = 0; i < count; ++i) {
        const Scene& scene = kScenes[i % kSceneCount];
        const uint32_t seed = 1000u + static_cast<uint32_t>(i) * 7919u;
        std::mt19937 rng(seed);
        Canvas canvas(width * kSupersample, height * kSupersample);
        scene.paint(canvas, rng, seed);
        char name[64];
        std::snprintf(name, sizeof name, "sample%02d_%s.bmp", i + 1, scene.name);
        if (!writeFile(folder / name, encodeBmp(canvas, kSupersample))) {
            std::fprintf(stderr, "make_sample_photos: cannot write %s\n", (folder / name).c_str());
            return 1;
        }
    }
    return 0;
}
