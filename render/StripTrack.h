// The state of one photo track of the scene: where its three visible strips are and
// which slots they show. The P track shows the even photos of a batch, the Q track the
// odd ones.
#pragma once

#include "platform/Point3.h"

#include <array>
#include <cstdint>

struct CTexture;

struct StripTrack {
    int32_t trackIndex = 0; // 0: P track (runs the batch logic), 1: Q track
    int32_t phase = 1;      // 1 while the leaving strip is drawn, 2 after it passed s = 1
    std::array<Point3, 4> corners{};
    float overlap = 0;             // v
    float core = 0;                // w
    float invLength = 0;           // 1 / (2 overlap + core)
    CTexture* prevStrip = nullptr; // leaving
    CTexture* curStrip = nullptr;  // middle
    CTexture* nextStrip = nullptr; // entering
    float prevStart = 0, curStart = 0, nextStart = 0;
    float prevEnd = 0, curEnd = 0, nextEnd = 0;
    float periodMs = 0;     // LOOPMS
    uint32_t startTime = 0; // clock at the track's reset
    uint32_t frameTime = 0; // clock of the frame being drawn
};
