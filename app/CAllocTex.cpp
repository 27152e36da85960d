#include "app/CAllocTex.h"

#include "photos/CTexture.h"
#include "photos/DerivedPhotos.h"
#include "photos/TextureBuilder.h"
#include "platform/Files.h"

CAllocTex::~CAllocTex() {
    // No progress line: the info panel no longer exists at this point.
    releaseTexturePool(pool);
}

namespace {

// Pictures waiting to be imported count as photos to come; the folder is only listed, no
// file is read. A library's pictures are searched for in the background, and its shows wait
// for them.
bool importsWillMakeUpTheNumber(const CAllocTex& core) {
    const AppSettings& settings = core.settings;
    if (settings.L < 1 || settings.L > maxTextures)
        return false;
    if (settings.photoLibrary)
        return true;
    const auto names = platform::listDirectory(settings.photoFolderPath);
    return names && countShowCandidates(*names) >= static_cast<std::size_t>(settings.L);
}

PhotoShortage causeOf(CatalogueResult result, const AppSettings& settings) {
    if (settings.L < 1 || settings.L > maxTextures)
        return PhotoShortage::None; // L itself is wrong, not the photos
    if (result == CatalogueResult::TooFewPhotos)
        return PhotoShortage::TooFew;
    return platform::isDirectory(settings.photoFolderPath) ? PhotoShortage::NoPictures
                                                           : PhotoShortage::FolderMissing;
}

} // namespace

bool setUpCatalogue(CAllocTex& core, ShortageReport* why) {
    CatalogueResult result = setUpCatalogue(core.catalogue, core.settings);
    if (result != CatalogueResult::Ready && importsWillMakeUpTheNumber(core))
        result = CatalogueResult::Ready;
    if (result != CatalogueResult::Ready && why) {
        why->cause = causeOf(result, core.settings);
        why->folders = {core.settings.photoFolderPath};
        why->library = core.settings.photoLibrary;
        why->ready = core.catalogue.photoFiles.size();
    }
    switch (result) {
    case CatalogueResult::Ready:
        break;
    case CatalogueResult::TooFewPhotos:
    case CatalogueResult::NoPhotos:
        return false;
    }
    core.pool.textureSlots.clear();
    core.pool.textureSlots.resize(static_cast<std::size_t>(core.settings.L));
    return true;
}
