#include "photos/CAllocTex.h"

CAllocTex allocTex;

CAllocTex::~CAllocTex() {
    // A batch whose textures are still allocated when the program ends is released here,
    // by the texture builder, before the members (and the slots' meshes) go.
}
