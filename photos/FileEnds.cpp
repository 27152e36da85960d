#include "photos/FileEnds.h"

namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr unsigned char kEndOfImage = 0xD9;

unsigned char at(const QByteArray& bytes, qsizetype i) {
    return static_cast<unsigned char>(bytes[i]);
}

// Where the first scan's entropy-coded data begins, or -1 when the headers are cut short.
qsizetype firstScanData(const QByteArray& bytes) {
    qsizetype i = 2;
    while (i + 4 <= bytes.size()) {
        if (at(bytes, i) != kMarker)
            return -1;
        const unsigned char type = at(bytes, i + 1);
        if (type == kMarker) { // fill bytes before a marker
            ++i;
            continue;
        }
        const qsizetype length = (qsizetype(at(bytes, i + 2)) << 8) | at(bytes, i + 3);
        if (length < 2)
            return -1;
        i += 2 + length;
        if (type == kStartOfScan)
            return i <= bytes.size() ? i : -1;
    }
    return -1;
}

constexpr qsizetype kGifHeaderSize = 13;
constexpr unsigned char kGifExtension = 0x21;
constexpr unsigned char kGifImage = 0x2C;
constexpr qsizetype kGifDescriptorSize = 10;
constexpr unsigned char kGifHasColourTable = 0x80;

// Bytes of a colour table that the flags byte announces, or 0.
qsizetype colourTableSize(unsigned char flags) {
    return (flags & kGifHasColourTable) ? 3 * (qsizetype(2) << (flags & 7)) : 0;
}

// Where the sub-blocks starting at `i` end (after the empty block), or -1 past the end.
qsizetype afterSubBlocks(const QByteArray& bytes, qsizetype i) {
    while (i < bytes.size()) {
        const qsizetype length = at(bytes, i);
        i += 1 + length;
        if (length == 0)
            return i;
    }
    return -1;
}

} // namespace

bool gifFirstFrameComplete(const QByteArray& bytes) {
    if (bytes.size() < kGifHeaderSize || !bytes.startsWith("GIF"))
        return false;
    qsizetype i = kGifHeaderSize + colourTableSize(at(bytes, 10));
    while (i >= 0 && i < bytes.size()) {
        if (at(bytes, i) == kGifExtension) {
            i = afterSubBlocks(bytes, i + 2);
        } else if (at(bytes, i) == kGifImage && i + kGifDescriptorSize <= bytes.size()) {
            i += kGifDescriptorSize + colourTableSize(at(bytes, i + 9));
            return i + 1 < bytes.size() && afterSubBlocks(bytes, i + 1) >= 0;
        } else {
            return false;
        }
    }
    return false;
}

bool jpegHasEnd(const QByteArray& bytes) {
    if (bytes.size() < 4 || at(bytes, 0) != kMarker || at(bytes, 1) != kStartOfImage)
        return false;
    const qsizetype data = firstScanData(bytes);
    if (data < 0)
        return false;
    for (qsizetype i = data; i + 1 < bytes.size(); ++i)
        if (at(bytes, i) == kMarker && at(bytes, i + 1) == kEndOfImage)
            return true;
    return false;
}
