// CPU per frame of the show as a program folder draws it, without a desktop: its
// Settei.ini and the first batch of its bmp/ photos, drawn headless at 50 frames per
// second of show time and finished each frame, as the frame loop's swap waits for the
// drawing. Also counts the fragments drawn per window pixel (overdraw), and can sample the
// photos with another filter than the settings choose, to compare filters' costs.
// SHOW_FRAMES_CLEAR_DEPTH=1 and SHOW_FRAMES_BLEND_ALL=1 draw as the show did before it left
// the unused depth buffer alone and stopped blending opaque cells.
// SHOW_FRAMES_CLAMP_TO_EDGE=1 clamps the photos to their edge texels instead of GL_CLAMP's
// border: llvmpipe then samples on its 8-bit path, a little cheaper, but the picture moves.
//
//   show_frames <program folder> <width> <height> <frames> [filter]
//   filter: settings (default), nearest, linear, linear-mip-nearest, linear-mip-linear
#define GL_GLEXT_PROTOTYPES
#include "HeadlessGL.h"
#include "photos/TextureBuilder.h"
#include "platform/FakePlatform.h"
#include "render/CGL.h"
#include "render/ShowState.h"
#include "render/StripScene.h"
#include "settings/LoadSettings.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t frameMs = 20;

std::vector<std::string> bmpNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".bmp")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

double seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct FilterChoice {
    const char* name;
    GLint minify;
    GLint magnify;
    bool needsLevels;
};

constexpr FilterChoice filterChoices[] = {
    {"nearest", GL_NEAREST, GL_NEAREST, false},
    {"linear", GL_LINEAR, GL_LINEAR, false},
    {"linear-mip-nearest", GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, true},
    {"linear-mip-linear", GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, true},
};

const FilterChoice* findFilter(const std::string& name) {
    for (const FilterChoice& choice : filterChoices)
        if (name == choice.name)
            return &choice;
    return nullptr;
}

// For comparisons with the drawing as it was: SHOW_FRAMES_CLEAR_DEPTH=1 clears the unused
// depth buffer too, SHOW_FRAMES_BLEND_ALL=1 blends every cell.
bool switchedOn(const char* name) {
    const char* value = std::getenv(name);
    return value && std::string(value) == "1";
}
const bool clearDepth = switchedOn("SHOW_FRAMES_CLEAR_DEPTH");
const bool blendAll = switchedOn("SHOW_FRAMES_BLEND_ALL");
const bool clampToEdge = switchedOn("SHOW_FRAMES_CLAMP_TO_EDGE");

void drawFrame(StripScene& scene, TexturePool& pool, const AppSettings& settings, uint32_t now) {
    scene.P.frameTime = scene.Q.frameTime = now;
    glClear(clearDepth ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
    drawTrack(scene, scene.P, pool, settings);
    drawTrack(scene, scene.Q, pool, settings);
    if (scene.batchDone) {
        scene.batchDone = false;
        scene.cycleCount = 0;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr,
                     "usage: show_frames <program folder> <width> <height> <frames> [filter]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const int frames = std::max(1, std::atoi(argv[4]));
    const std::string filterName = argc == 6 ? argv[5] : "settings";
    const FilterChoice* filter = findFilter(filterName);
    if (!filter && filterName != "settings") {
        std::fprintf(stderr, "show_frames: unknown filter %s\n", filterName.c_str());
        return 2;
    }
    platform::ScopedFakePlatform fake;
    fake.fake.exePath = folder + "/norvi";

    AppSettings settings;
    float fps = 0;
    std::string badKey;
    if (!loadSettings(settings, fps, badKey)) {
        std::fprintf(stderr, "show_frames: Settei.ini refused (%s)\n", badKey.c_str());
        return 1;
    }
    settings.ANG = 0; // the folder's plain photos, not converted ones
    if (filter)
        settings.SMOOTH = filter->needsLevels ? 1 : 0;
    PhotoCatalogue catalogue;
    catalogue.photoFiles = bmpNames(settings.photoFolderPath);

    HeadlessGL gl(width, height);
    if (!gl.ok()) {
        std::fprintf(stderr, "show_frames: no headless OpenGL context\n");
        return 1;
    }
    applyShowState({0, 0, 0, 1});
    applyShowProjection(width, height, projectionAspect(width, height));

    TexturePool pool;
    pool.textureSlots.resize(static_cast<std::size_t>(std::max(settings.L, 0)));
    const double buildStart = seconds(CLOCK_MONOTONIC);
    if (buildBatch(pool, catalogue, settings, {}) != BuildResult::Built) {
        std::fprintf(stderr, "show_frames: the batch did not build\n");
        return 1;
    }
    glFinish();
    const double buildMs = (seconds(CLOCK_MONOTONIC) - buildStart) * 1e3;
    if (filter) {
        for (int i = 0; i < settings.L; ++i) {
            glBindTexture(GL_TEXTURE_2D, pool.textureNames[i]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter->minify);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter->magnify);
        }
    }
    if (clampToEdge) {
        for (int i = 0; i < settings.L; ++i) {
            glBindTexture(GL_TEXTURE_2D, pool.textureNames[i]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
    }
    if (blendAll)
        for (CTexture& slot : pool.textureSlots)
            slot.opaque.clear();
    StripScene scene;
    startScene(scene, pool.textureSlots, settings, 0);

    // The fragments of one period's frames, counted apart from the timed frames.
    GLuint query = 0;
    glGenQueries(1, &query);
    const uint32_t periodFrames =
        std::max<uint32_t>(1, static_cast<uint32_t>(settings.LOOPMS) / frameMs);
    uint64_t fragments = 0;
    uint32_t now = 0;
    for (uint32_t f = 0; f < periodFrames; f += 10, now += 10 * frameMs) {
        glBeginQuery(GL_SAMPLES_PASSED, query);
        drawFrame(scene, pool, settings, now);
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint passed = 0;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &passed);
        fragments += passed;
    }
    glDeleteQueries(1, &query);
    const double countedFrames = (periodFrames + 9) / 10;
    const double overdraw = static_cast<double>(fragments) / countedFrames / (width * height);

    const double cpuStart = seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double wallStart = seconds(CLOCK_MONOTONIC);
    for (int f = 0; f < frames; ++f, now += frameMs) {
        drawFrame(scene, pool, settings, now);
        glFinish();
    }
    const double cpuMs = (seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart) * 1e3 / frames;
    const double wallMs = (seconds(CLOCK_MONOTONIC) - wallStart) * 1e3 / frames;
    std::printf("%dx%d texture %dx%d filter %s: CPU %.2f ms/frame, wall %.2f ms/frame, "
                "fragments/pixel %.2f, batch build %.1f ms/photo\n",
                width, height, settings.BMPWIDTH, settings.BMPHEIGHT, filterName.c_str(), cpuMs,
                wallMs, overdraw, buildMs / std::max(settings.L, 1));
    releaseTextures(pool);
    return 0;
}
