// One still of the show as a program folder would draw it, without a desktop: its
// Settei.ini, the first batch of its bmp/ photos, the frame at a given time after the batch
// start, written as a binary PPM. For judging geometry, seams and filtering at full size.
//
//   show_still <program folder> <width> <height> <ms after batch start> <out.ppm>
#include "HeadlessGL.h"
#include "photos/TextureBuilder.h"
#include "platform/FakePlatform.h"
#include "render/CGL.h"
#include "render/ShowState.h"
#include "render/StripScene.h"
#include "settings/LoadSettings.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> bmpNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".bmp")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool writePpm(const std::string& path, int width, int height) {
    std::vector<uint8_t> rgb(static_cast<std::size_t>(width * height * 3));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    // OpenGL's rows run bottom up, the file's top down.
    for (int row = height - 1; row >= 0; --row)
        out.write(reinterpret_cast<const char*>(&rgb[static_cast<std::size_t>(row * width * 3)]),
                  width * 3);
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: show_still <program folder> <width> <height> <ms> <out.ppm>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const uint32_t at = static_cast<uint32_t>(std::atol(argv[4]));
    platform::ScopedFakePlatform fake;
    fake.fake.exePath = folder + "/norvi";

    AppSettings settings;
    float fps = 0;
    std::string badKey;
    if (!loadSettings(settings, fps, badKey)) {
        std::fprintf(stderr, "show_still: Settei.ini refused (%s)\n", badKey.c_str());
        return 1;
    }
    settings.ANG = 0; // the folder's plain photos, not converted ones
    PhotoCatalogue catalogue;
    catalogue.photoFiles = bmpNames(settings.photoFolderPath);

    HeadlessGL gl(width, height);
    if (!gl.ok()) {
        std::fprintf(stderr, "show_still: no headless OpenGL context\n");
        return 1;
    }
    applyShowState({0, 0, 0, 1});
    applyShowProjection(width, height, projectionAspect(width, height));

    TexturePool pool;
    pool.textureSlots.resize(static_cast<std::size_t>(std::max(settings.L, 0)));
    if (buildBatch(pool, catalogue, settings, {}) != BuildResult::Built) {
        std::fprintf(stderr, "show_still: the batch did not build\n");
        return 1;
    }
    StripScene scene;
    startScene(scene, pool.textureSlots, settings, 0);
    // Frames up to the moment, so that the strips have rotated as in a show.
    for (uint32_t now = 0;; now = std::min(now + 40, at)) {
        scene.P.frameTime = scene.Q.frameTime = now;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawTrack(scene, scene.P, pool, settings);
        drawTrack(scene, scene.Q, pool, settings);
        if (now == at)
            break;
    }
    glFinish();
    const bool written = writePpm(argv[5], width, height);
    releaseTextures(pool);
    return written ? 0 : 1;
}
