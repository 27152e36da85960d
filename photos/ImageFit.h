// Fitting a decoded photo to the texture: a centred crop to the texture's proportions and
// a resampling that averages every source pixel a target pixel covers, so fine detail
// turns to its mean colour instead of aliasing into moiré.
#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

// The largest centred part of a `source`-sized image with the proportions of `target`, in
// source pixels; fractional, so the centre stays exactly the centre.
QRectF fillCrop(QSize source, QSize target);

// The smallest size at which a JPEG decoder scaling by M/8 (M = 1..7) still yields a crop
// of at least `target`: what to ask QImageReader::setScaledSize for. Both sizes are in
// the stored orientation. An invalid size when no reduction helps.
QSize reducedDecodeSize(QSize stored, QSize target);

// The centred fillCrop of `source`, resampled to exactly `target`: area averaging where it
// shrinks, bilinear where it grows. The result is premultiplied ARGB32, so transparent
// pixels add no colour to their neighbours. Null for an empty source or target.
QImage fillResample(const QImage& source, QSize target);
