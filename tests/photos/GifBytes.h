// GIF files for the import tests: Qt reads GIF but cannot write it. Colours snap to a
// 6 × 6 × 6 cube; the LZW stream holds only literal codes, with a clear code before the
// dictionary would need 10-bit codes, which every decoder must accept.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace importtest {

inline int cubeLevel(int channel) {
    return (channel + 25) / 51;
}

inline int cubeIndex(QRgb colour) {
    return cubeLevel(qRed(colour)) * 36 + cubeLevel(qGreen(colour)) * 6 + cubeLevel(qBlue(colour));
}

inline void putLe16(QByteArray& bytes, int value) {
    bytes += char(value & 0xFF);
    bytes += char((value >> 8) & 0xFF);
}

// 9-bit codes, least significant bit first, cut into sub-blocks of at most 255 bytes.
class LzwLiterals {
public:
    void put(int code) {
        bits |= static_cast<unsigned>(code) << count;
        for (count += 9; count >= 8; count -= 8, bits >>= 8)
            packed += char(bits & 0xFF);
    }
    QByteArray blocks() {
        if (count > 0)
            packed += char(bits & 0xFF);
        QByteArray out;
        for (qsizetype at = 0; at < packed.size(); at += 255) {
            const QByteArray block = packed.mid(at, 255);
            out += char(block.size());
            out += block;
        }
        return out + char(0);
    }

private:
    QByteArray packed;
    unsigned bits = 0;
    int count = 0;
};

inline QByteArray gifFrame(const QImage& frame) {
    QByteArray bytes(1, ',');
    putLe16(bytes, 0);
    putLe16(bytes, 0);
    putLe16(bytes, frame.width());
    putLe16(bytes, frame.height());
    bytes += char(0);
    bytes += char(8); // LZW minimum code size
    constexpr int clear = 256, end = 257, literalsPerClear = 254;
    LzwLiterals codes;
    int sinceClear = literalsPerClear;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            if (sinceClear == literalsPerClear) {
                codes.put(clear);
                sinceClear = 0;
            }
            codes.put(cubeIndex(frame.pixel(x, y)));
            ++sinceClear;
        }
    codes.put(end);
    return bytes + codes.blocks();
}

// A GIF of the frames, all of the first frame's size.
inline QByteArray gif(const QList<QImage>& frames) {
    QByteArray bytes("GIF89a");
    putLe16(bytes, frames.first().width());
    putLe16(bytes, frames.first().height());
    bytes += char(0xF7); // global colour table of 256 entries
    bytes += QByteArray(2, '\0');
    for (int i = 0; i < 256; ++i) {
        const int level[3] = {i / 36 % 6, i / 6 % 6, i % 6};
        for (int channel : level)
            bytes += char(i < 216 ? channel * 51 : 0);
    }
    for (const QImage& frame : frames)
        bytes += gifFrame(frame);
    return bytes + char(0x3B);
}

} // namespace importtest
