#include "photos/Catalogue.h"

#include "photos/FolderList.h"
#include "photos/TextureBuilder.h"
#include "settings/CIniFile.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <random>

void shuffleFiles(std::vector<std::string>& list) {
    std::vector<TUPLE> tuples(list.size());
    std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(std::time(nullptr)));
    std::uniform_int_distribution<int32_t> keys(0, 32767);
    for (std::size_t i = 0; i < list.size(); ++i)
        tuples[i] = TUPLE{static_cast<int32_t>(i), keys(generator), std::move(list[i])};
    std::sort(tuples.begin(), tuples.end(),
              [](const TUPLE& a, const TUPLE& b) { return a.key < b.key; });
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i] = std::move(tuples[i].name);
}

bool setUpCatalogue(CAllocTex& tex) {
    tex.batchOffset = 0;
    // A hand-edited L the show cannot work with ends the start like a missing folder; the
    // texture builder has one texture name per photo of a batch, maxTextures in all.
    if (tex.L < 1 || tex.L > maxTextures)
        return false;
    if (!listFolder(tex.photoFolderPath, "*.dat", tex.photoFiles))
        return false;
    if (tex.RANDOMDISP == 1)
        shuffleFiles(tex.photoFiles);

    const std::size_t found = tex.photoFiles.size();
    if (found < static_cast<std::size_t>(tex.L)) {
        settingsFile.writeString("ERRORMSG", "画像ファイルが足りない");
        return false;
    }
    const std::size_t batches =
        std::min(found / static_cast<std::size_t>(tex.L),
                 static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / tex.L));
    tex.usablePhotoCount = tex.L * static_cast<int32_t>(batches);

    tex.textureSlots.clear();
    tex.textureSlots.resize(static_cast<std::size_t>(tex.L));
    return true;
}

bool setUpCatalogue() {
    return setUpCatalogue(allocTex);
}

void advanceBatch(CAllocTex& tex) {
    tex.batchOffset =
        tex.usablePhotoCount > 0 ? (tex.batchOffset + tex.L) % tex.usablePhotoCount : 0;
}

void advanceBatch() {
    advanceBatch(allocTex);
}
