// Import of the photos people have (JPEG, PNG, WebP, TIFF, GIF, HEIC/HEIF ...) into the
// texture size: decoded, turned upright by the file's orientation, cropped about the
// centre to fill the texture and averaged down to it.
#pragma once

#include "photos/DecodeStop.h"

#include <QImage>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <string>

// Bounds on what one import may take, checked on the sizes a file declares before any
// pixel is decoded, so a small file claiming a huge image is refused cheaply, and on what
// the decoders really allocate: the size an HEVC stream codes, the coefficients a
// progressive JPEG keeps.
struct ImportLimits {
    // Pixels of the image as stored in the file.
    std::int64_t maxPixels = 120'000'000;
    // Memory for the file's bytes plus the decoded pixels and their working copies.
    std::int64_t maxBytes = 512LL << 20;
    // Scans of a JPEG: each one is another pass over all of the picture's coefficients.
    int maxJpegScans = 100;
    // CPU time the decode of one picture may take on its thread.
    std::int64_t maxCpuMs = 30'000;
};

enum class ImportStatus {
    Ok,
    BadTarget,  // width or height not positive
    CannotOpen, // missing, unreadable or a folder
    NotAnImage, // no decoder recognises the bytes
    TooLarge,   // beyond ImportLimits
    Corrupt,    // recognised, but truncated or damaged
    TooSlow,    // more scans than the limit, or the decode ran out of CPU time
    Cancelled,  // the caller's cancel flag was raised during the decode
};

struct ImportResult {
    ImportStatus status = ImportStatus::CannotOpen;
    // width × height, premultiplied ARGB32; null unless status is Ok.
    QImage image;
    // The photo's size upright, as the file declares it; empty when unknown.
    QSize sourceSize;
};

// `sourcePath` is bytes, as the file system has it. Raising `*cancel` from another thread
// ends a decode under way within a short step of work.
ImportResult importPhoto(const std::string& sourcePath, int width, int height,
                         const ImportLimits& limits = {},
                         const std::atomic<bool>* cancel = nullptr);

const char* importStatusName(ImportStatus status);

// How a decode that was stopped ends: Cancelled, or TooSlow when its time ran out.
ImportStatus stoppedStatus(DecodeStop::Reason reason);
