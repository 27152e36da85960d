// Time to build one photo of a batch into a texture: file copy and restore (ANG 1),
// BMP decode, texel copy, fades and upload (with the mipmap levels when smooth), for
// 24-bit photos of the texture's size.
#include "tests/photos/BmpBytes.h"

#include "HeadlessGL.h"
#include "photos/PhotoFileForm.h"
#include "photos/TextureBuilder.h"
#include "platform/FakePlatform.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int photosPerBatch = 6;

// Owns a temporary directory for the length of one benchmark run. Copying is ruled out because two
// owners would both remove the same directory.
class Folder {
public:
    Folder() {
        std::string pattern = std::filesystem::temp_directory_path() / "norvi-bench-XXXXXX";
        // mkdtemp replaces the X's inside pattern itself, so on success pattern is the real path;
        // on failure path stays empty.
        path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~Folder() {
        // With an error code, remove_all reports a failure without throwing from the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string path;
};

// args: texture side, ANG, SMOOTH (linear filtering).
void BM_BuildPhoto(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const int ang = static_cast<int>(state.range(1));
    const int smooth = static_cast<int>(state.range(2));
    // Declared before the pool and the loop, because building and releasing textures need a
    // current context.
    HeadlessGL gl(16, 16);
    if (!gl.ok()) {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    platform::ScopedFakePlatform clock;
    Folder folder;

    AppSettings settings;
    settings.L = photosPerBatch;
    settings.BMPWIDTH = settings.BMPHEIGHT = side;
    // The fades scale with the photo: a side of 256 gives 32 and 192.
    settings.ALPHAX = side / 8;
    settings.ALPHAY = side * 3 / 4;
    settings.ANG = ang;
    settings.SMOOTH = smooth;
    settings.yoko = settings.tate = 10;
    settings.photoFolderPath = folder.path;
    PhotoCatalogue catalogue;
    TexturePool pool;
    pool.textureSlots.resize(photosPerBatch);
    for (int n = 0; n < photosPerBatch; ++n) {
        // The casts wrap at 256, and n shifts the red channel so that the photos differ.
        std::string bytes = bmptest::bmp24(side, side, [n](int x, int y) {
            return bmptest::Rgb{static_cast<uint8_t>(x * 7 + n), static_cast<uint8_t>(y * 3),
                                static_cast<uint8_t>(x ^ y)};
        });
        // Inverts each byte of the width field, 0x01 becoming 0xFE for example; inverting again
        // restores it.
        if (ang == 1)
            for (std::size_t i = kWidthFieldOffset; i < kWidthFieldOffset + kWidthFieldSize; ++i)
                bytes[i] = static_cast<char>(~bytes[i]);
        std::string name = std::to_string(n);
        name += ".dat";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // any build reads it.
        std::ofstream(folder.path + "/" + name, std::ios::binary) << bytes;
        catalogue.photoFiles.push_back(name);
    }

    for (auto _ : state) {
        const BuildResult result = buildBatch(pool, catalogue, settings, {});
        // Waits until OpenGL has finished, so that the uploads count in the measured time.
        // Releasing is timed too, and happens before the result check so that a failed batch is
        // also freed.
        glFinish();
        releaseTextures(pool);
        if (result != BuildResult::Built) {
            state.SkipWithError("the batch did not build");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * photosPerBatch);
    // An inverted rate is the time per photo: 10 iterations in 0.6 s are 60 photos, or 0.01 s
    // each.
    state.counters["per_photo"] =
        benchmark::Counter(photosPerBatch, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

// Runs 3 × 2 × 2 = 12 combinations, measured in wall time so that waiting for files or the driver
// counts.
BENCHMARK(BM_BuildPhoto)
    ->ArgNames({"side", "ANG", "SMOOTH"})
    ->ArgsProduct({{256, 512, 1024}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
