#include "photos/JpegLayout.h"

#include <algorithm>

namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr int kBlockSide = 8;
constexpr std::int64_t kBytesPerBlock = 64 * 2;

unsigned char at(const QByteArray& bytes, qsizetype i) {
    return static_cast<unsigned char>(bytes[i]);
}

int twoBytes(const QByteArray& bytes, qsizetype i) {
    return (int(at(bytes, i)) << 8) | at(bytes, i + 1);
}

// SOF0 to SOF15 except DHT (C4), JPG (C8) and DAC (CC).
bool isFrameHeader(unsigned char type) {
    return type >= 0xC0 && type <= 0xCF && type != 0xC4 && type != 0xC8 && type != 0xCC;
}

bool isProgressive(unsigned char type) {
    return type == 0xC2 || type == 0xC6 || type == 0xCA || type == 0xCE;
}

// Markers without a length: restarts (inside entropy-coded data) and TEM.
bool standsAlone(unsigned char type) {
    return (type >= 0xD0 && type <= 0xD7) || type == 0x01;
}

// Where the marker after the entropy-coded data starting at `i` is: in that data a 0xFF is
// followed by a stuffed 0x00 or a restart marker, anything else is the next marker.
qsizetype nextMarker(const QByteArray& bytes, qsizetype i) {
    while (i + 1 < bytes.size()) {
        if (at(bytes, i) != kMarker) {
            ++i;
            continue;
        }
        const unsigned char next = at(bytes, i + 1);
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
            i += 2;
        else if (next == kMarker) // fill bytes before a marker
            ++i;
        else
            return i;
    }
    return bytes.size();
}

// The frame header's body (after the length); false when libjpeg would refuse it anyway.
bool readFrame(const QByteArray& bytes, qsizetype body, int length, unsigned char type,
               JpegLayout& layout) {
    if (length < 8)
        return false;
    const int count = at(bytes, body + 5);
    if (count < 1 || length < 8 + 3 * count)
        return false;
    layout.height = twoBytes(bytes, body + 1);
    layout.width = twoBytes(bytes, body + 3);
    layout.progressive = isProgressive(type);
    for (int c = 0; c < count; ++c) {
        const unsigned char factors = at(bytes, body + 6 + 3 * c + 1);
        const JpegComponent component{factors >> 4, factors & 0x0F};
        if (component.horizontalSampling < 1 || component.horizontalSampling > 4 ||
            component.verticalSampling < 1 || component.verticalSampling > 4)
            return false;
        layout.components.push_back(component);
    }
    return true;
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {
    return (a + b - 1) / b;
}

std::int64_t roundUp(std::int64_t a, std::int64_t b) {
    return ceilDiv(a, b) * b;
}

} // namespace

std::optional<JpegLayout> readJpegLayout(const QByteArray& bytes) {
    if (bytes.size() < 4 || at(bytes, 0) != kMarker || at(bytes, 1) != kStartOfImage)
        return std::nullopt;
    JpegLayout layout;
    bool haveFrame = false;
    qsizetype i = 2;
    while (i + 1 < bytes.size() && at(bytes, i) == kMarker) {
        const unsigned char type = at(bytes, i + 1);
        if (type == kMarker) {
            ++i;
            continue;
        }
        if (type == kEndOfImage)
            break;
        if (standsAlone(type)) {
            i += 2;
            continue;
        }
        if (i + 4 > bytes.size())
            break;
        const int length = twoBytes(bytes, i + 2);
        if (length < 2 || i + 2 + length > bytes.size())
            break;
        if (isFrameHeader(type) && !haveFrame) {
            if (!readFrame(bytes, i + 4, length, type, layout))
                return std::nullopt;
            haveFrame = true;
        }
        i += 2 + length;
        if (type == kStartOfScan) {
            ++layout.scans;
            i = nextMarker(bytes, i);
        }
    }
    if (!haveFrame)
        return std::nullopt;
    return layout;
}

std::int64_t jpegCoefficientBytes(const JpegLayout& layout) {
    if (!layout.progressive && layout.scans <= 1)
        return 0;
    int maxH = 1, maxV = 1;
    for (const JpegComponent& c : layout.components) {
        maxH = std::max(maxH, c.horizontalSampling);
        maxV = std::max(maxV, c.verticalSampling);
    }
    std::int64_t bytes = 0;
    for (const JpegComponent& c : layout.components) {
        // As libjpeg sizes each component's block array: its blocks, rounded up to whole
        // units of its sampling factors.
        const std::int64_t wide =
            ceilDiv(std::int64_t(layout.width) * c.horizontalSampling, maxH * kBlockSide);
        const std::int64_t high =
            ceilDiv(std::int64_t(layout.height) * c.verticalSampling, maxV * kBlockSide);
        bytes += roundUp(wide, c.horizontalSampling) * roundUp(high, c.verticalSampling) *
                 kBytesPerBlock;
    }
    return bytes;
}
