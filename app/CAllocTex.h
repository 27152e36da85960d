// The show's data, an aggregate of its member groups: the settings, the photo catalogue,
// the texture pool, the scene state and the frame pacing. Each group is a type from the
// folder that owns it, and code takes only the group it needs. One instance lives for the
// whole run (made in runNorvi). The pacing carries over, so each show starts with the
// pause the last show ended with.
#pragma once

#include "app/PhotoShortage.h"
#include "photos/Catalogue.h"
#include "photos/TexturePool.h"
#include "render/Pacing.h"
#include "render/StripMath.h"
#include "settings/AppSettings.h"

class CAllocTex {
public:
    CAllocTex() = default;
    // Releases a batch that is still allocated. Normally the program's shutdown has
    // already done this while the show's context still existed.
    ~CAllocTex();
    CAllocTex(const CAllocTex&) = delete;
    CAllocTex& operator=(const CAllocTex&) = delete;

    AppSettings settings;
    PhotoCatalogue catalogue;
    TexturePool pool;
    StripScene scene;
    PacingState pacing;
    FrameRate frameRate;
};

// Sets up the catalogue from the photo folder and sizes the texture slots to L. A folder
// with fewer than L photos fails, unless pictures waiting to be imported will make up the
// number; the shows then wait for them. A library is searched in the background: its
// catalogue starts empty and its shows wait. On failure, `why` (when given) receives the
// cause.
bool setUpCatalogue(CAllocTex& core, ShortageReport* why = nullptr);
