// Reading one photo file into the texels of a texture, and restoring a scrambled photo
// into a readable copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct CTexture;

// Reads the BMP file at `path` into `texels` as slot.width x slot.height RGBA texels:
// the top-left part of the image, its top row in the texture's top row, white where the
// image is smaller. The alpha of a texel is keyAlpha when its red, green and blue are all
// below the key, else 255. The image is not scaled.
//
// False, with `texels` possibly half written but never outside its bounds, when `texels`
// is smaller than the slot, when `path` is not a regular file or
// cannot be opened, or when it is not a BMP the decoder reads completely: empty or cut
// short, another image format, a width or height that is negative, larger than 16384 or
// that would decode to more than 256 MiB. Palette, RLE and top-down BMPs are read.
bool loadPhotoPixels(const CTexture& slot, std::span<uint8_t> texels, const std::string& path,
                     uint8_t keyAlpha, uint8_t keyRed, uint8_t keyGreen, uint8_t keyBlue);
// The same, and deletes the file once it has been decoded, whether or not that worked.
bool loadPhotoPixelsAndDelete(const CTexture& slot, std::span<uint8_t> texels,
                              const std::string& path, uint8_t keyAlpha, uint8_t keyRed,
                              uint8_t keyGreen, uint8_t keyBlue);

// Frees the memory kept for reading photos between two photos of a batch.
void releasePhotoScratch();

// Copies `source` to `target` (replacing it) and complements `count` bytes of the copy from
// byte `offset` on. False when either step fails; a half-made target is left for the caller
// to delete.
bool copyAndRestore(const std::string& source, const std::string& target, long offset,
                    std::size_t count);
