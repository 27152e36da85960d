// Time to import one photo as people have them: decode (a JPEG reduced by the decoder),
// turn upright, crop and average down to the texture size. The photos are generated once:
// a 12 MP JPEG as a phone writes it, a 4K PNG and a 12 MP HEIC. Then a whole folder of
// phone photos, imported the way the program's background import goes through it.
#include "tests/photos/ImportFixtures.h"

#include "photos/DerivedPhotos.h"
#include "photos/ImageFit.h"
#include "photos/ImportJob.h"
#include "photos/PhotoImport.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

int64_t nowNs() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A folder of `count` names for the one 12 MP JPEG (hard links: the page cache holds the
// bytes, as it does right after a copy into the folder), old enough that none settles.
std::string phoneFolder(const std::string& parent, const std::string& jpeg, int count) {
    const std::string folder = parent + "/folder";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    char name[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "/IMG_%04d.jpg", i);
        std::filesystem::create_hard_link(jpeg, folder + name);
    }
    std::filesystem::last_write_time(jpeg, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::minutes(1));
    return folder;
}

// args: photos, workers, texture side. What the program's photo supply does: one plan,
// then every original in turn through importIntoFolder (the program has one worker; two
// show what both cores give). The derived photos are written into a cache folder and
// synced to the disk.
void BM_ImportFolder(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int workers = static_cast<int>(state.range(1));
    const int side = static_cast<int>(state.range(2));
    const std::string& jpeg = photos().path("jpeg");
    if (jpeg.empty()) {
        state.SkipWithError("no jpeg photo could be made");
        return;
    }
    const std::string parent = std::filesystem::path(jpeg).parent_path();
    const std::string cache = parent + "/cache";
    const ImportTarget target{side, side, true, true, cache};
    double planSeconds = 0;
    double replanSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = phoneFolder(parent, jpeg, count);
        std::filesystem::remove_all(cache);
        std::filesystem::create_directory(cache);
        state.ResumeTiming();
        auto started = std::chrono::steady_clock::now();
        const ImportPlan plan = planImports(folder, target, nowNs(), 0);
        planSeconds += secondsSince(started);
        std::atomic<std::size_t> next{0};
        std::atomic<int> imported{0};
        auto work = [&] {
            for (std::size_t i = 0; (i = next++) < plan.toImport.size();)
                if (importIntoFolder(folder, plan.toImport[i], target).result ==
                    ImportJobResult::Imported)
                    ++imported;
        };
        std::vector<std::thread> helpers;
        for (int w = 1; w < workers; ++w)
            helpers.emplace_back(work);
        work();
        for (std::thread& helper : helpers)
            helper.join();
        state.PauseTiming();
        // The look the program takes at every change of the folder, once all is imported.
        started = std::chrono::steady_clock::now();
        const ImportPlan again = planImports(folder, target, nowNs(), 0);
        replanSeconds += secondsSince(started);
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(cache);
        if (imported != count || !again.toImport.empty()) {
            state.SkipWithError("not every photo was imported");
            return;
        }
        state.ResumeTiming();
    }
    const double rounds = double(state.iterations());
    state.counters["photos_per_s"] =
        benchmark::Counter(double(count) * rounds, benchmark::Counter::kIsRate);
    state.counters["plan_ms"] = 1000 * planSeconds / rounds;
    state.counters["replan_ms"] = 1000 * replanSeconds / rounds;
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
BENCHMARK(BM_ImportFolder)
    ->ArgNames({"photos", "workers", "side"})
    ->Args({1000, 1, 512})
    ->Args({1000, 2, 512})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // Qt's image plugins load through the application
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
