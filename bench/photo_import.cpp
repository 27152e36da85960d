// Time to import one photo as people have them: decode (a JPEG reduced by the decoder),
// turn upright, crop and average down to the texture size. The photos are generated once:
// a 12 MP JPEG as a phone writes it, a 4K PNG and a 12 MP HEIC.
#include "tests/photos/ImportFixtures.h"

#include "photos/ImageFit.h"
#include "photos/PhotoImport.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

namespace {

// Smooth shading, edges and sensor-like noise, so the files compress like photos do.
QImage photoLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    std::minstd_rand noise(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double wave = std::sin(x * 0.013) * std::cos(y * 0.021);
            const int grain = static_cast<int>(noise() % 17) - 8;
            const int edge = ((x / 97 + y / 61) % 3) * 30;
            line[x] = qRgb(std::clamp(int(120 + 90 * wave) + grain + edge, 0, 255),
                           std::clamp(110 + (x * 100 / width) + grain, 0, 255),
                           std::clamp(90 + (y * 120 / height) - edge + grain, 0, 255));
        }
    }
    return image;
}

class Photos {
public:
    Photos() {
        std::string pattern = std::filesystem::temp_directory_path() / "norvi-bench-XXXXXX";
        folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~Photos() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    Photos(const Photos&) = delete;
    Photos& operator=(const Photos&) = delete;

    // The path of the named photo, generated on first use; empty when it cannot be.
    const std::string& path(const std::string& kind) {
        auto found = paths.find(kind);
        if (found != paths.end())
            return found->second;
        QByteArray bytes;
        if (kind == "jpeg")
            bytes = importtest::encode(photoLike(4000, 3000), "jpeg", 92);
        else if (kind == "png")
            bytes = importtest::encode(photoLike(3840, 2160), "png");
        else if (kind == "heic")
            bytes = importtest::encodeHeic(photoLike(4000, 3000));
        std::string file = folder + "/photo." + kind;
        if (bytes.isEmpty() || folder.empty())
            file.clear();
        else
            importtest::writeFile(file, bytes);
        return paths.emplace(kind, file).first->second;
    }

private:
    std::string folder;
    std::map<std::string, std::string> paths;
};

Photos& photos() {
    static Photos instance;
    return instance;
}

// args: target side.
void importBench(benchmark::State& state, const std::string& kind) {
    const int side = static_cast<int>(state.range(0));
    const std::string& path = photos().path(kind);
    if (path.empty()) {
        state.SkipWithError(("no " + kind + " photo could be made").c_str());
        return;
    }
    state.counters["file_MB"] = double(std::filesystem::file_size(path)) / (1 << 20);
    for (auto _ : state) {
        ImportResult result = importPhoto(path, side, side);
        if (result.status != ImportStatus::Ok) {
            state.SkipWithError(importStatusName(result.status));
            return;
        }
        benchmark::DoNotOptimize(result.image.constBits());
    }
    // Wall time per photo (the HEVC decoder works in threads of its own).
    state.counters["per_photo"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ImportJpeg12MP(benchmark::State& state) {
    importBench(state, "jpeg");
}
void BM_ImportPng4K(benchmark::State& state) {
    importBench(state, "png");
}
void BM_ImportHeic12MP(benchmark::State& state) {
    importBench(state, "heic");
}

// The crop and averaging alone, from a decoded 4K frame: the part of the PNG import that
// is not the decoder's.
void BM_FillResample4K(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const QImage frame = photoLike(3840, 2160);
    for (auto _ : state) {
        QImage out = fillResample(frame, QSize(side, side));
        benchmark::DoNotOptimize(out.constBits());
    }
}

BENCHMARK(BM_ImportJpeg12MP)
    ->ArgName("side")
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ImportPng4K)
    ->ArgName("side")
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ImportHeic12MP)
    ->ArgName("side")
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FillResample4K)->ArgName("side")->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // Qt's image plugins load through the application
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
