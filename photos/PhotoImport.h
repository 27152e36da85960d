// Import of the photos people have (JPEG, PNG, WebP, TIFF, GIF, HEIC/HEIF ...) into the
// texture size: decoded, turned upright by the file's orientation, cropped about the
// centre to fill the texture and averaged down to it.
#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <string>

// Bounds on what one import may take, checked on the sizes a file declares before any
// pixel is decoded, so a small file claiming a huge image is refused cheaply.
struct ImportLimits {
    // Pixels of the image as stored in the file.
    std::int64_t maxPixels = 120'000'000;
    // Memory for the file's bytes plus the decoded pixels and their working copies.
    std::int64_t maxBytes = 512LL << 20;
};

enum class ImportStatus {
    Ok,
    BadTarget,  // width or height not positive
    CannotOpen, // missing, unreadable or a folder
    NotAnImage, // no decoder recognises the bytes
    TooLarge,   // beyond ImportLimits
    Corrupt,    // recognised, but truncated or damaged
};

struct ImportResult {
    ImportStatus status = ImportStatus::CannotOpen;
    // width × height, premultiplied ARGB32; null unless status is Ok.
    QImage image;
    // The photo's size upright, as the file declares it; empty when unknown.
    QSize sourceSize;
};

ImportResult importPhoto(const std::string& sourcePath, int width, int height,
                         const ImportLimits& limits = {});

const char* importStatusName(ImportStatus status);
