// HEIF photos (HEIC from phones) through libheif: Qt 6 on Debian has no reader for them.
#pragma once

#include "photos/DecodeStop.h"
#include "photos/PhotoImport.h"

#include <QByteArray>
#include <QImage>

// True when the bytes start like a HEIF file (an ISO box of a HEIF brand), readable or not.
bool looksLikeHeif(const QByteArray& bytes);

struct HeifDecoded {
    ImportStatus status = ImportStatus::Corrupt;
    QImage image; // upright, premultiplied ARGB32: the container's turn, mirror and crop applied
    QSize size;   // upright size as declared, known once the file's boxes were read
};

// Decodes the primary image of a whole HEIF file held in `bytes` (the file's own bytes
// counted in `limits` by the caller): its declared size is checked first, then the size of
// every picture the stream codes, before the decoder allocates it. Ends early, as
// Cancelled or TooSlow, once `stop` is reached.
HeifDecoded decodeHeif(const QByteArray& bytes, const ImportLimits& limits, DecodeStop& stop);
