// HEIF photos (HEIC from phones) through libheif: Qt 6 on Debian has no reader for them.
#pragma once

#include "photos/PhotoImport.h"

#include <QByteArray>
#include <QImage>

// True when the bytes start like a HEIF file (an ISO box of a HEIF brand), readable or not.
bool looksLikeHeif(const QByteArray& bytes);

struct HeifDecoded {
    ImportStatus status = ImportStatus::Corrupt;
    QImage image; // upright: the container's rotation, mirroring and crop applied
    QSize size;   // upright size as declared, known once the file's boxes were read
};

// Decodes the primary image of a whole HEIF file held in `bytes`, first checking its
// declared size against `limits` (the file's own bytes counted by the caller).
HeifDecoded decodeHeif(const QByteArray& bytes, const ImportLimits& limits);
