#include "photos/CAllocTex.h"

#include "photos/TextureBuilder.h"

CAllocTex allocTex;

CAllocTex::~CAllocTex() {
    // A batch whose textures are still allocated when the program ends is released here,
    // before the members (and the slots' meshes) go. No progress line: the info panel is
    // gone by then.
    releaseTexturePool(*this);
}
