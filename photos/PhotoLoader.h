// Reading one photo file into the texels of a texture, and restoring a scrambled photo
// into a readable copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct CTexture;

// How a photo file holds its BMP: as it is, or with the width field complemented.
enum class PhotoForm { Plain, Scrambled };

// Reads the BMP file at `path` into `texels` as slot.width x slot.height RGBA texels:
// the top-left part of the image, its top row in the texture's top row, white where the
// image is smaller. The alpha of a texel is keyAlpha when its red, green and blue are all
// below the key, else 255. The image is not scaled. A scrambled photo is restored in
// memory: nothing is written anywhere.
//
// False, with `texels` possibly half written but never outside its bounds, when `texels`
// is smaller than the slot, when `path` is not a regular file (a pipe or device in its
// place is never waited on) or cannot be opened, or when it is not a BMP the decoder reads
// completely: empty or cut short, another image format, a width or height that is
// negative, larger than 16384 or that would decode to more than 256 MiB. Palette, RLE and
// top-down BMPs are read.
bool loadPhotoPixels(const CTexture& slot, std::span<uint8_t> texels, const std::string& path,
                     uint8_t keyAlpha, uint8_t keyRed, uint8_t keyGreen, uint8_t keyBlue,
                     PhotoForm form = PhotoForm::Plain);

// Frees the memory kept for reading photos between two photos of a batch.
void releasePhotoScratch();
