// Photos generated for the import tests and benchmark: encoded by Qt's writers (HEIC by
// libheif's x265 encoder), with EXIF orientation tags and forged header sizes patched in.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include "photos/PhotoImport.h"

#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>

namespace importtest {

// Names the cases of a parameter table by their `name` member.
struct ByName {
    template <class Info> std::string operator()(const Info& param) const {
        return param.param.name;
    }
};

// Corner colours of quadrants(): top left, top right, bottom left, bottom right.
inline const std::array<QRgb, 4> kCornerColours = {qRgb(230, 20, 20), qRgb(20, 200, 20),
                                                   qRgb(20, 20, 230), qRgb(240, 240, 240)};

// Four solid quadrants, each a different colour, so that every turn and mirror looks
// different.
inline QImage quadrants(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, kCornerColours[(y >= height / 2 ? 2 : 0) + (x >= width / 2)]);
    return image;
}

// Red across x and green down y, 0 at the first pixel and 255 at the last.
inline QImage gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(
                x, y,
                qRgb(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1), 128));
    return image;
}

inline QImage checkerboard(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return image;
}

inline QByteArray encode(const QImage& image, const char* format, int quality = 90) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    return writer.write(image) ? bytes : QByteArray();
}

// A progressive JPEG as Qt writes it: 4:2:0, ten scans for colour.
inline QByteArray progressiveJpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    return writer.write(image) ? bytes : QByteArray();
}

// A progressive JPEG of one grey whose last scan is repeated `repeats` more times before
// the end marker: each copy codes all its blocks in a few bytes, yet is a pass over them.
inline QByteArray repeatedLastScan(int side, int repeats) {
    QImage grey(side, side, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    const QByteArray jpeg = progressiveJpeg(grey);
    const qsizetype lastScan = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype end = jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2));
    const QByteArray scan = jpeg.mid(lastScan, end - lastScan);
    QByteArray out = jpeg.left(end);
    for (int i = 0; i < repeats; ++i)
        out += scan;
    return out + QByteArray("\xFF\xD9", 2);
}

// The JPEG with its frame header (baseline or progressive) claiming another size, and
// every component sampled fully (4:4:4) when `fullChroma`.
inline QByteArray frameClaiming(QByteArray jpeg, std::uint16_t width, std::uint16_t height,
                                bool fullChroma) {
    qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    if (frame < 0)
        frame = jpeg.indexOf(QByteArray("\xFF\xC2", 2));
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width & 0xFF);
    const int components = static_cast<unsigned char>(jpeg[frame + 9]);
    for (int c = 0; fullChroma && c < components; ++c)
        jpeg[frame + 10 + 3 * c + 1] = char(0x11);
    return jpeg;
}

// A big-endian TIFF block of one IFD entry, Orientation (0x0112, SHORT), inserted as an
// Exif APP1 segment right after the JPEG's start-of-image marker.
inline QByteArray withExifOrientation(QByteArray jpeg, int orientation) {
    QByteArray tiff("MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 18);
    tiff += char(0);
    tiff += char(orientation);
    tiff += QByteArray(2 + 4, '\0'); // value padding, no next IFD
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    segment += char((body.size() + 2) >> 8);
    segment += char((body.size() + 2) & 0xFF);
    jpeg.insert(2, segment + body);
    return jpeg;
}

inline void put32be(QByteArray& bytes, qsizetype at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
}

inline std::uint32_t crc32(const char* data, qsizetype size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= static_cast<unsigned char>(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The PNG with its IHDR claiming another size; the chunk's CRC is made right again.
inline QByteArray pngClaiming(QByteArray png, std::uint32_t width, std::uint32_t height) {
    const qsizetype ihdr = png.indexOf("IHDR");
    put32be(png, ihdr + 4, width);
    put32be(png, ihdr + 8, height);
    put32be(png, ihdr + 17, crc32(png.constData() + ihdr, 17));
    return png;
}

// The JPEG with its baseline frame header claiming another size.
inline QByteArray jpegClaiming(QByteArray jpeg, std::uint16_t width, std::uint16_t height) {
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width & 0xFF);
    return jpeg;
}

// The HEIF file with its image-spatial-extents box claiming another size.
inline QByteArray heifClaiming(QByteArray heif, std::uint32_t width, std::uint32_t height) {
    const qsizetype ispe = heif.indexOf("ispe");
    put32be(heif, ispe + 8, width);
    put32be(heif, ispe + 12, height);
    return heif;
}

inline heif_error appendBytes(heif_context*, const void* data, size_t size, void* userdata) {
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data),
                                               static_cast<qsizetype>(size));
    return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// An HEIC of `image` (with an alpha picture beside it when `image` has alpha). Its
// container asks for the turn that EXIF `orientation` would give. `preset` is x265's speed
// preset, when given. Empty when libheif has no encoder for `codec`.
inline QByteArray encodeHeic(const QImage& image, int orientation = 1, const char* preset = nullptr,
                             heif_compression_format codec = heif_compression_HEVC) {
    const bool alpha = image.hasAlphaChannel();
    const QImage pixels =
        image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const int bytesPerPixel = alpha ? 4 : 3;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* heifPixels = nullptr;
    QByteArray bytes;
    if (heif_context_get_encoder_for_format(context, codec, &encoder).code == heif_error_Ok &&
        heif_image_create(pixels.width(), pixels.height(), heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                          &heifPixels)
                .code == heif_error_Ok) {
        heif_image_add_plane(heifPixels, heif_channel_interleaved, pixels.width(), pixels.height(),
                             8);
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(heifPixels, heif_channel_interleaved, &stride);
        for (int y = 0; y < pixels.height(); ++y)
            std::copy_n(pixels.constScanLine(y), pixels.width() * bytesPerPixel,
                        plane + y * stride);
        heif_encoder_set_lossy_quality(encoder, 90);
        if (preset)
            heif_encoder_set_parameter_string(encoder, "preset", preset);
        heif_encoding_options* options = heif_encoding_options_alloc();
        options->image_orientation = static_cast<heif_orientation>(orientation);
        heif_writer writer{1, appendBytes};
        if (heif_context_encode_image(context, heifPixels, encoder, options, nullptr).code !=
                heif_error_Ok ||
            heif_context_write(context, &writer, &bytes).code != heif_error_Ok)
            bytes.clear();
        heif_encoding_options_free(options);
    }
    if (heifPixels)
        heif_image_release(heifPixels);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return bytes;
}

inline void writeFile(const std::string& path, const QByteArray& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

} // namespace importtest

// Statuses by name in failure messages.
inline void PrintTo(ImportStatus status, std::ostream* out) {
    *out << importStatusName(status);
}
