// The one process-wide object of the show, an aggregate of its member groups: the
// settings, the photo catalogue, the texture pool and the scene state. Each group is a
// type of the folder that owns it, and code takes the group it needs.
#pragma once

#include "app/PhotoShortage.h"
#include "photos/Catalogue.h"
#include "photos/TexturePool.h"
#include "render/StripMath.h"
#include "settings/AppSettings.h"

class CAllocTex {
public:
    CAllocTex() = default;
    // Releases a batch still allocated; the program's shutdown has normally done so while
    // the show's context still existed.
    ~CAllocTex();
    CAllocTex(const CAllocTex&) = delete;
    CAllocTex& operator=(const CAllocTex&) = delete;

    AppSettings settings;
    PhotoCatalogue catalogue;
    TexturePool pool;
    StripScene scene;
};

// The process-wide instance.
extern CAllocTex allocTex;

// Sets up the catalogue from the photo folder and sizes the texture slots to L. A folder
// with fewer than L photos is recorded under ERRORMSG in the settings file, unless pictures
// waiting to be imported will make up the number: the shows then wait for them. A library
// is searched in the background: its catalogue starts empty and its shows wait. On failure
// `why`, when given, receives the cause.
bool setUpCatalogue(CAllocTex& core, ShortageReport* why = nullptr);
