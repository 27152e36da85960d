// How the start of a show went.
#pragma once

enum class ShowStartResult {
    Started,      // the first batch is on the tracks (or a stop arrived while it was built)
    NoContext,    // the OpenGL context cannot be made
    NotPrepared,  // the first batch cannot be prepared
    TooFewPhotos, // fewer than L photos are left once those that failed are set aside
};
