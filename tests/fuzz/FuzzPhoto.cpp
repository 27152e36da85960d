// Arbitrary bytes as a plain photo file (ANG 0), read the way the texture builder reads
// every photo: from a file in the photo folder into the pool's pixel buffer. The buffer is
// allocated exactly as large as the texture, so AddressSanitizer sees any write beyond it.
// Read twice, into a square texture and into a narrow odd-sized one, so that the row
// arithmetic meets images both larger and smaller than the texture in each direction.
#include "FuzzCheck.h"
#include "ScratchFolder.h"

#include "photos/CTexture.h"
#include "photos/PhotoLoader.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <new>
#include <string>
#include <vector>

using fuzzsupport::check;

namespace {

struct TextureSize {
    int32_t width;
    int32_t height;
};

constexpr TextureSize sizes[] = {{128, 128}, {37, 5}};

void readInto(const std::string& path, TextureSize size) {
    const std::size_t bytes = static_cast<std::size_t>(size.width) * size.height * 4;
    std::vector<uint8_t> texels(bytes);
    CTexture slot;
    slot.width = size.width;
    slot.height = size.height;
    // The builder's key (255, 0, 0, 0) keys no texel: every alpha stays opaque.
    if (loadPhotoPixels(slot, texels, path, 255, 0, 0, 0))
        for (std::size_t i = 3; i < bytes; i += 4)
            check(texels[i] == 255, "a loaded photo is opaque everywhere");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzsupport::scratch().file("photo.dat");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (TextureSize textureSize : sizes)
        readInto(path, textureSize);
    // Between batches the builder lets go of its read buffers; the next photo starts afresh.
    releasePhotoScratch();
    return 0;
}
