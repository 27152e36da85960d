#include "photos/ImageFit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <QSysInfo>

static_assert(QSysInfo::ByteOrder == QSysInfo::LittleEndian, "byte 3 of an ARGB32 pixel is alpha");

namespace {

// How one axis of the target takes its values from the source: target pixel i is the sum
// of weights[k] * source[first[i] + k - start[i]] over k in [start[i], start[i + 1]).
struct AxisTaps {
    std::vector<int> first;
    std::vector<int> start;
    std::vector<float> weights;
};

// Target pixel o covers [from + o * step, from + (o + 1) * step) of the source: when that
// spans a pixel or more, each source pixel weighs by how much of it is covered.
void addAreaTaps(AxisTaps& taps, double lo, double hi, int sourceCount) {
    const int first = std::max(0, static_cast<int>(std::floor(lo)));
    const int last = std::min(sourceCount - 1, static_cast<int>(std::ceil(hi)) - 1);
    taps.first.push_back(first);
    const double span = hi - lo;
    for (int s = first; s <= last; ++s) {
        const double cover = std::min(hi, s + 1.0) - std::max(lo, double(s));
        taps.weights.push_back(static_cast<float>(std::max(0.0, cover) / span));
    }
}

// Smaller steps than a pixel interpolate between the two source pixels nearest the centre.
void addLinearTaps(AxisTaps& taps, double centre, int sourceCount) {
    const double at = std::clamp(centre - 0.5, 0.0, double(sourceCount - 1));
    const int left = std::min(static_cast<int>(at), std::max(0, sourceCount - 2));
    const double right = at - left;
    taps.first.push_back(left);
    taps.weights.push_back(static_cast<float>(1.0 - right));
    if (sourceCount > 1)
        taps.weights.push_back(static_cast<float>(right));
}

AxisTaps makeTaps(double from, double length, int targetCount, int sourceCount) {
    AxisTaps taps;
    const double step = length / targetCount;
    for (int o = 0; o < targetCount; ++o) {
        taps.start.push_back(static_cast<int>(taps.weights.size()));
        const double lo = from + o * step;
        if (step >= 1.0)
            addAreaTaps(taps, lo, lo + step, sourceCount);
        else
            addLinearTaps(taps, lo + step / 2, sourceCount);
    }
    taps.start.push_back(static_cast<int>(taps.weights.size()));
    return taps;
}

// One source row reduced along x into `out`, four float channels per target pixel.
void resampleRow(const uint8_t* row, const AxisTaps& x, std::vector<float>& out) {
    const std::size_t count = x.first.size();
    for (std::size_t o = 0; o < count; ++o) {
        float sum[4] = {0, 0, 0, 0};
        const uint8_t* pixel = row + static_cast<std::size_t>(x.first[o]) * 4;
        for (int k = x.start[o]; k < x.start[o + 1]; ++k, pixel += 4)
            for (int c = 0; c < 4; ++c)
                sum[c] += x.weights[k] * pixel[c];
        std::copy(sum, sum + 4, out.begin() + static_cast<std::ptrdiff_t>(o * 4));
    }
}

// Rounds one row of premultiplied sums; a colour never exceeds its alpha, which float
// rounding could otherwise allow. Byte 3 of each pixel is alpha (ARGB32 in memory, little end).
void storeRow(const std::vector<float>& sum, uint8_t* out) {
    for (std::size_t i = 0; i < sum.size(); i += 4) {
        const long alpha = std::clamp(std::lround(sum[i + 3]), 0L, 255L);
        for (std::size_t c = 0; c < 3; ++c)
            out[i + c] = static_cast<uint8_t>(std::clamp(std::lround(sum[i + c]), 0L, alpha));
        out[i + 3] = static_cast<uint8_t>(alpha);
    }
}

// RGB32 is premultiplied ARGB32 with every alpha 0xFF already: read in place, not copied.
QImage asPremultiplied(const QImage& source) {
    if (source.format() == QImage::Format_ARGB32_Premultiplied)
        return source;
    if (source.format() == QImage::Format_RGB32)
        return QImage(source.constBits(), source.width(), source.height(), source.bytesPerLine(),
                      QImage::Format_ARGB32_Premultiplied);
    return source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QRectF fillCrop(QSize source, QSize target) {
    if (source.isEmpty() || target.isEmpty())
        return {};
    const double scale = std::max(double(target.width()) / source.width(),
                                  double(target.height()) / source.height());
    const double width = std::min(double(source.width()), target.width() / scale);
    const double height = std::min(double(source.height()), target.height() / scale);
    return {(source.width() - width) / 2, (source.height() - height) / 2, width, height};
}

QSize reducedDecodeSize(QSize stored, QSize target) {
    if (stored.isEmpty() || target.isEmpty())
        return {};
    const double scale = std::max(double(target.width()) / stored.width(),
                                  double(target.height()) / stored.height());
    const int eighths = static_cast<int>(std::ceil(scale * 8 - 1e-9));
    if (eighths >= 8)
        return {};
    // Rounded down: the decoder then picks exactly M/8, never the next M up.
    const QSize reduced(stored.width() * eighths / 8, stored.height() * eighths / 8);
    if (reduced.width() < target.width() || reduced.height() < target.height())
        return {};
    return reduced;
}

QImage fillResample(const QImage& source, QSize target) {
    if (source.isNull() || target.isEmpty())
        return {};
    const QImage pixels = asPremultiplied(source);
    const QRectF crop = fillCrop(pixels.size(), target);
    const AxisTaps x = makeTaps(crop.x(), crop.width(), target.width(), pixels.width());
    const AxisTaps y = makeTaps(crop.y(), crop.height(), target.height(), pixels.height());
    QImage result(target, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return {};
    const std::size_t rowFloats = static_cast<std::size_t>(target.width()) * 4;
    std::vector<float> row(rowFloats), sum(rowFloats);
    for (int o = 0; o < target.height(); ++o) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int k = y.start[o]; k < y.start[o + 1]; ++k) {
            resampleRow(pixels.constScanLine(y.first[o] + k - y.start[o]), x, row);
            for (std::size_t i = 0; i < rowFloats; ++i)
                sum[i] += y.weights[k] * row[i];
        }
        storeRow(sum, result.scanLine(o));
    }
    return result;
}
