#include "app/CAllocTex.h"

#include "photos/CTexture.h"
#include "photos/DerivedPhotos.h"
#include "photos/TextureBuilder.h"
#include "platform/Files.h"
#include "settings/CIniFile.h"

CAllocTex allocTex;

CAllocTex::~CAllocTex() {
    // No progress line: the info panel is gone by now.
    releaseTexturePool(pool);
}

namespace {

// Pictures to import count as photos to come; the folder is only listed, nothing is read.
// A library was searched by the catalogue's set-up already.
bool importsWillMakeUpTheNumber(const CAllocTex& core) {
    const AppSettings& settings = core.settings;
    if (settings.L < 1 || settings.L > maxTextures)
        return false;
    if (settings.photoLibrary)
        return core.catalogue.libraryPictures >= static_cast<std::size_t>(settings.L);
    const auto names = platform::listDirectory(settings.photoFolderPath);
    return names && countShowCandidates(*names) >= static_cast<std::size_t>(settings.L);
}

} // namespace

bool setUpCatalogue(CAllocTex& core) {
    CatalogueResult result = setUpCatalogue(core.catalogue, core.settings);
    if (result != CatalogueResult::Ready && importsWillMakeUpTheNumber(core))
        result = CatalogueResult::Ready;
    switch (result) {
    case CatalogueResult::Ready:
        break;
    case CatalogueResult::TooFewPhotos:
        settingsFile.writeString("ERRORMSG", "画像ファイルが足りない");
        return false;
    case CatalogueResult::NoPhotos:
        return false;
    }
    core.pool.textureSlots.clear();
    core.pool.textureSlots.resize(static_cast<std::size_t>(core.settings.L));
    return true;
}
