// A photo folder, a texture pool set up for six photos a batch, a headless OpenGL
// context, a scripted clock and a record of the progress lines: everything a batch build
// needs.
#pragma once

#include "BmpBytes.h"
#include "PhotoFolders.h"

#include "HeadlessGL.h"
#include "photos/TextureBuilder.h"
#include "platform/FakePlatform.h"
#include "tests/support/RecordedLines.h"

#include <QCoreApplication>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace batchtest {

using bmptest::Rgb;

// Texture width and height of the batches built here.
inline constexpr int32_t side = 16;

inline QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "texture_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

// The solid colour of catalogue photo n.
inline Rgb photoColour(int n) {
    return {static_cast<uint8_t>(20 * n + 5), static_cast<uint8_t>(250 - 10 * n),
            static_cast<uint8_t>(3 * n + 1)};
}

inline std::string photoName(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "p%02d.dat", n);
    return name;
}

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        ASSERT_TRUE(gl.ok());
        platform.fake.now = 4242;
        settings.L = 6;
        settings.BMPWIDTH = side;
        settings.BMPHEIGHT = side;
        settings.ALPHAX = 4;
        settings.ALPHAY = 8;
        settings.yoko = 3;
        settings.tate = 2;
        settings.photoFolderPath = folder.path;
        pool.textureSlots.resize(6);
    }

    void TearDown() override { releaseTextures(pool); }

    // Builds the batch; `keepGoing` is asked after every photo.
    BuildResult build(const KeepBuilding& keepGoing = {}) {
        return buildBatch(pool, catalogue, settings, keepGoing);
    }

    // Writes catalogue photos first .. first + count - 1 (scrambled when ANG is 1).
    void addPhotos(int count, int first = 0) {
        for (int n = first; n < first + count; ++n) {
            writePhoto(photoName(n), bmptest::bmp24(side, side, bmptest::solid(photoColour(n))));
            catalogue.photoFiles.push_back(photoName(n));
        }
    }

    // A photo file in the form ANG asks for.
    void writePhoto(const std::string& name, const std::string& plain) {
        phototest::writeBytes(folder.file(name),
                              settings.ANG == 1 ? phototest::scrambled(plain) : plain);
    }

    // The RGBA texels of slot i's texture, row 0 at the bottom.
    std::vector<uint8_t> textureTexels(int slot) const {
        std::vector<uint8_t> texels(std::size_t(side) * side * 4);
        glBindTexture(GL_TEXTURE_2D, pool.textureNames[slot]);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        return texels;
    }

    static Rgb colourAt(const std::vector<uint8_t>& texels, int column, int row) {
        const std::size_t at = (std::size_t(row) * side + column) * 4;
        return {texels[at], texels[at + 1], texels[at + 2]};
    }

    bool temporaryLeft() const { return std::filesystem::exists(folder.file("_.bmp")); }

    // No slot got a mesh: a failed build leaves the meshes as they were.
    void expectNoMeshes() const {
        for (const CTexture& slot : pool.textureSlots)
            EXPECT_EQ(slot.mesh, nullptr);
    }

public:
    // Declared in this order so that the pool goes first, while the context still exists.
    HeadlessGL gl{16, 16};
    platform::ScopedFakePlatform platform;
    phototest::TempFolder folder;
    testsupport::RecordedLines progress;
    AppSettings settings;
    PhotoCatalogue catalogue;
    TexturePool pool;
};

} // namespace batchtest
