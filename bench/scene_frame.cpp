// Cost of one frame of the photo strip scene: both tracks with three strips each, 10 x 10
// cells per strip, six 256 x 256 textures, drawn on a headless context and finished. A
// second benchmark times the scene's arithmetic alone.
#include "HeadlessGL.h"
#include "photos/TextureBuilder.h"
#include "platform/LinuxPlatform.h"
#include "render/Pacing.h"
#include "render/CGL.h"
#include "render/ShowState.h"
#include "render/StripScene.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int photosPerBatch = 6;
constexpr int side = 256;
constexpr int cells = 10;
constexpr uint32_t frameMs = 16;

// Two tracks facing the viewer, one above the other, filling most of the window at z = -2.
const std::array<Point3, 4> pCorners{{{-2, 1.8f, 0}, {2, 1.8f, 0}, {-2, 0.1f, 0}, {2, 0.1f, 0}}};
const std::array<Point3, 4> qCorners{
    {{-2, -0.1f, 0}, {2, -0.1f, 0}, {-2, -1.8f, 0}, {2, -1.8f, 0}}};

// A colour gradient with the builder's top fade, so that blending does real work.
std::vector<uint8_t> photo(int index) {
    std::vector<uint8_t> rgba(static_cast<std::size_t>(side * side * 4));
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            uint8_t* texel = &rgba[static_cast<std::size_t>((row * side + column) * 4)];
            texel[0] = static_cast<uint8_t>(column);
            texel[1] = static_cast<uint8_t>(row);
            texel[2] = static_cast<uint8_t>(index * 40);
            texel[3] = row < 192 ? 255 : static_cast<uint8_t>(255 - (row - 192) * 4);
        }
    }
    return rgba;
}

// What a frame draws from: the settings the scene reads, the batch's slots and the tracks.
struct Show {
    AppSettings settings;
    TexturePool pool;
    StripScene scene;
};

void setUpScene(Show& show) {
    AppSettings& s = show.settings;
    s.L = photosPerBatch;
    s.N = 2;
    s.LOOPMS = 4000;
    s.DZ = -2;
    s.w = 0.6f;
    s.v = 0.2f;
    s.p = pCorners;
    s.q = qCorners;
    show.pool.textureSlots.resize(photosPerBatch);
    for (int i = 0; i < photosPerBatch; ++i) {
        CTexture& slot = show.pool.textureSlots[static_cast<std::size_t>(i)];
        slot.slot = i;
        slot.cols = slot.rows = cells;
        slot.mesh = std::make_unique<Point3[]>((cells + 1) * (cells + 1));
    }
    startScene(show.scene, show.pool.textureSlots, s, 0);
}

// As the frame loop would after a batch: counters back to a batch start, same slots.
void restartBatchIfDone(StripScene& scene) {
    if (!scene.batchDone)
        return;
    scene.batchDone = false;
    scene.cycleCount = 0;
}

// The show's fixed OpenGL state, its projection and six textures.
void prepareGl(TexturePool& pool, int width, int height) {
    applyShowState({0, 0, 0, 1});
    applyShowProjection(width, height, projectionAspect(width, height));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(photosPerBatch, pool.textureNames);
    for (int i = 0; i < photosPerBatch; ++i)
        uploadTexture(pool.textureNames[i], side, side, photo(i).data());
}

// One frame as the frame loop draws it, finished instead of swapped. The paced loop
// finishes after its pause instead, as the frame loop swaps after it.
void drawFrame(Show& show, uint32_t now, bool finish = true) {
    StripScene& scene = show.scene;
    scene.P.frameTime = scene.Q.frameTime = now;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawTrack(scene, scene.P, show.pool, show.settings);
    drawTrack(scene, scene.Q, show.pool, show.settings);
    if (finish)
        glFinish();
    else
        glFlush();
    restartBatchIfDone(scene);
}

// args: window width, height.
void BM_SceneFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    HeadlessGL gl(width, height);
    if (!gl.ok()) {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    Show show;
    prepareGl(show.pool, width, height);
    setUpScene(show);
    uint32_t now = 0;
    for (auto _ : state) {
        now += frameMs;
        drawFrame(show, now);
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    glDeleteTextures(photosPerBatch, show.pool.textureNames);
}
BENCHMARK(BM_SceneFrame)
    ->Args({800, 600})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
// The same with the CPU time of the whole process, llvmpipe's rasterizer threads included.
BENCHMARK(BM_SceneFrame)
    ->Args({800, 600})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The arithmetic of a frame without any drawing call: both tracks moved on and their six
// strips clipped and meshed.
void BM_SceneArithmetic(benchmark::State& state) {
    Show show;
    setUpScene(show);
    StripScene& scene = show.scene;
    const SceneBatch batch = sceneBatch(show.pool, show.settings);
    uint32_t now = 0;
    for (auto _ : state) {
        now += frameMs;
        scene.P.frameTime = scene.Q.frameTime = now;
        for (StripTrack* track : {&scene.P, &scene.Q}) {
            benchmark::DoNotOptimize(advanceTrack(scene, *track, batch));
            prepareStrip(*track, track->nextStrip, track->nextStart, track->nextEnd, 0.0f);
            prepareStrip(*track, track->curStrip, track->curStart, track->curEnd, 0.001f);
            prepareStrip(*track, track->prevStrip, track->prevStart, track->prevEnd, 0.002f);
        }
        benchmark::ClobberMemory();
        restartBatchIfDone(scene);
    }
}
BENCHMARK(BM_SceneArithmetic)->Unit(benchmark::kMicrosecond);

// The frame rate the show's pacing settles at: the frame loop's draw, pause and swap-free
// finish on the real clock, first 20 s to settle, then 10 s counted.
// args: window width, height, target frames per second.
void BM_PacedFrameRate(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    HeadlessGL gl(width, height);
    if (!gl.ok()) {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    platform::LinuxPlatform clock;
    Show show;
    prepareGl(show.pool, width, height);
    setUpScene(show);
    FrameRate rate{static_cast<float>(state.range(2)), 0.0f};
    PacingState paced;
    paced.lastMeasure = clock.milliseconds();
    for (auto _ : state) {
        auto runFor = [&](uint32_t ms) {
            uint32_t start = clock.milliseconds();
            int frames = 0;
            while (clock.milliseconds() - start < ms) {
                uint32_t t = clock.milliseconds();
                countFrame(paced, rate, t);
                drawFrame(show, t, false);
                std::this_thread::sleep_for(std::chrono::milliseconds(paced.sleepMs));
                glFinish();
                ++frames;
            }
            return frames * 1000.0 / ms;
        };
        runFor(20000);
        double achieved = runFor(10000);
        state.counters["target fps"] = static_cast<double>(state.range(2));
        state.counters["achieved fps"] = achieved;
        state.counters["deviation %"] = (achieved / static_cast<double>(state.range(2)) - 1) * 100;
        state.counters["pause ms"] = paced.sleepMs;
    }
    glDeleteTextures(photosPerBatch, show.pool.textureNames);
}
BENCHMARK(BM_PacedFrameRate)
    ->ArgsProduct({{800}, {600}, {20, 30, 60}})
    ->Args({1920, 1080, 30})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
