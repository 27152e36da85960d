// An imported photo stored in Norvi's photo file form: a bottom-up 24-bit BMP of the
// texture size, its width field complemented when the show reads scrambled photos (see
// PhotoFileForm.h), and the derived-photo mark in the header's reserved bytes.
#pragma once

#include <QImage>

#include <string>

// The file's bytes. Transparent parts come out over black, as premultiplied pixels are.
// Empty for a null image.
std::string importedPhotoBytes(const QImage& image, bool scrambled = true);

// Writes the file through platform::writeFileAtomically: `targetPath` ends up holding the
// whole photo or what it held before, never part of one. False for a null image or when
// the file cannot be written.
bool writeImportedPhoto(const QImage& image, const std::string& targetPath, bool scrambled = true);
