// The one process-wide object of the show: the settings, the photo catalogue, the texture
// pool and the scene's counters live together here.
#pragma once

#include "photos/CTexture.h"
#include "render/StripTrack.h"
#include "settings/AppSettings.h"

#include <cstdint>
#include <string>
#include <vector>

class CAllocTex : public AppSettings {
public:
    CAllocTex() = default;
    ~CAllocTex();
    CAllocTex(const CAllocTex&) = delete;
    CAllocTex& operator=(const CAllocTex&) = delete;

    // Catalogue.
    std::vector<std::string> photoFiles; // bare file names, in show order
    int32_t usablePhotoCount = 0;        // L x (photos found div L)
    int32_t batchOffset = 0;             // catalogue index of the current batch's first photo

    // Texture pool.
    std::vector<CTexture> textureSlots; // exactly L once the catalogue is set up
    bool texturesAllocated = false;
    bool stopRequested = false;

    // Scene state shared with the frame loop.
    StripTrack P;
    StripTrack Q;
    int32_t stepCount = 0;
    int32_t cycleCount = 0;
    int32_t stripIndex = 0;
    bool batchDone = false;
    bool loopRunning = false;
    float fadeInPeak = 0;
    int32_t fpsLineCounter = 0;
};

// The process-wide instance.
extern CAllocTex allocTex;
