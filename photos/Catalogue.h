// The photo catalogue: the ".dat" photos of the photo folder, optionally shuffled, and the
// batch window of L consecutive entries that the show works through.
#pragma once

#include "photos/CAllocTex.h"

#include <cstdint>
#include <string>
#include <vector>

// One element of the shuffle.
struct TUPLE {
    int32_t index = 0; // position before the shuffle
    int32_t key = 0;   // random sort key, 0 to 32767
    std::string name;
};

// Puts `list` into a random order that changes from one start of the program to the next.
void shuffleFiles(std::vector<std::string>& list);

// Lists the photo folder into the catalogue, shuffles it when RANDOMDISP is 1 and sizes the
// texture slots. False when the folder is missing or holds no photo (nothing recorded), or
// holds fewer than L photos (recorded under ERRORMSG in the settings file).
bool setUpCatalogue(CAllocTex& tex);
bool setUpCatalogue();

// Moves the batch window on by L, back to the start after the last full batch.
void advanceBatch(CAllocTex& tex);
void advanceBatch();
