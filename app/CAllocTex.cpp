#include "app/CAllocTex.h"

#include "photos/TextureBuilder.h"
#include "settings/CIniFile.h"

CAllocTex allocTex;

CAllocTex::~CAllocTex() {
    // No progress line: the info panel is gone by now.
    releaseTexturePool(pool);
}

bool setUpCatalogue(CAllocTex& core) {
    switch (setUpCatalogue(core.catalogue, core.settings)) {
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
