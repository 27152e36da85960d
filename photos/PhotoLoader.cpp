#include "photos/PhotoLoader.h"

#include "photos/CTexture.h"
#include "photos/PhotoFileForm.h"
#include "platform/Files.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <span>
#include <bit>
#include <cstring>

namespace {

constexpr qint64 largestSide = 16384;
// Qt's own allocation limit for decoded images; the image the decoder fills below is made
// by us and would not be checked against it.
constexpr qint64 largestImageBytes = qint64(256) << 20;
// No BMP of an image that size is larger than this, palette and headers included.
constexpr qint64 largestFileBytes = largestImageBytes + (qint64(1) << 20);

// Kept from one photo to the next: the file's bytes and the decoded image. The photos of a
// batch are mostly of one size, so each is read and decoded into memory the previous one
// used, instead of into fresh pages.
struct Scratch {
    QByteArray file;
    QImage image;
};

// Never destroyed: the pool's destructor at program exit may still release it.
Scratch& scratch() {
    static Scratch* instance = new Scratch;
    return *instance;
}

// The photo's bytes for the decoder, noticing when it wants bytes the file does not hold:
// a read past the end or a seek beyond it (a pixel data offset out of the file). Qt's BMP
// decoder then stops early or reads from the wrong place but still reports success; such a
// file is treated as unreadable. Opened unbuffered, so that every read asks for exactly
// what the decoder needs and never reads ahead.
class PhotoBytes : public QBuffer {
public:
    using QBuffer::QBuffer;
    bool ranOut() const { return ranOut_; }

    bool seek(qint64 position) override {
        if (position > size())
            ranOut_ = true;
        return QBuffer::seek(position);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 got = QBuffer::readData(data, maxSize);
        if (got < maxSize)
            ranOut_ = true;
        return got;
    }

private:
    bool ranOut_ = false;
};

// Reads the photo file into `bytes`, restoring the width field of a scrambled one. Reuses
// the buffer of the previous photo.
bool readPhotoFile(const std::string& path, PhotoForm form, QByteArray& bytes) {
    // Anything but a regular file (a folder named like a photo, a pipe that would block, a
    // link to a device) is not a photo.
    platform::BoundedRead read =
        platform::readRegularFile(path, static_cast<std::size_t>(largestFileBytes));
    if (!read)
        return false;
    if (form == PhotoForm::Scrambled) {
        if (read.bytes.size() < kWidthFieldOffset + kWidthFieldSize)
            return false;
        for (std::size_t i = 0; i < kWidthFieldSize; ++i)
            read.bytes[kWidthFieldOffset + i] =
                static_cast<char>(~read.bytes[kWidthFieldOffset + i]);
    }
    bytes.resize(static_cast<qsizetype>(read.bytes.size()));
    std::memcpy(bytes.data(), read.bytes.data(), read.bytes.size());
    return true;
}

// Decodes the BMP at `path` into the scratch image; false when it is not a BMP the decoder
// reads completely.
bool decodeBmp(const std::string& path, PhotoForm form) {
    Scratch& s = scratch();
    if (!readPhotoFile(path, form, s.file))
        return false;
    PhotoBytes device(&s.file);
    if (!device.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    QImageReader reader(&device, "bmp");
    reader.setAutoDetectImageFormat(false); // a photo is a BMP, whatever else Qt could read

    // Refuse absurd sizes from the header before anything is allocated. A top-down BMP
    // reports a negative height here.
    const QSize size = reader.size();
    const qint64 width = size.width();
    const qint64 height = qAbs(qint64(size.height()));
    const QImage::Format format = reader.imageFormat();
    if (width < 1 || height < 1 || width > largestSide || height > largestSide ||
        width * height * 4 > largestImageBytes || format == QImage::Format_Invalid)
        return false;

    // The decoder fills an image of its own size and format in place. Pixels an RLE stream
    // skips are not written, so the image is cleared first: they show colour index 0
    // instead of what the previous photo left.
    QImage& image = s.image;
    if (image.width() != width || image.height() != height || image.format() != format)
        image = QImage(static_cast<int>(width), static_cast<int>(height), format);
    if (image.isNull())
        return false;
    image.fill(0);
    return reader.read(&image) && !device.ranOut() && !image.isNull();
}

// 0xAARRGGBB words to opaque red, green, blue, alpha bytes.
void unpackWords(const QRgb* word, int count, uint8_t* texel) {
    for (int k = 0; k < count; ++k) {
        const uint32_t p = word[k];
        if constexpr (std::endian::native == std::endian::little) {
            // One word store per texel, which the compiler turns into vector code.
            const uint32_t rgba =
                ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16) | 0xFF000000u;
            std::memcpy(texel + k * 4, &rgba, 4);
        } else {
            texel[k * 4] = static_cast<uint8_t>(p >> 16);
            texel[k * 4 + 1] = static_cast<uint8_t>(p >> 8);
            texel[k * 4 + 2] = static_cast<uint8_t>(p);
            texel[k * 4 + 3] = 255;
        }
    }
}

// Writes the decoded photo into `texels`, row by row.
bool copyToTexels(const CTexture& slot, std::span<uint8_t> texels, uint8_t keyAlpha, uint8_t keyRed,
                  uint8_t keyGreen, uint8_t keyBlue) {
    const int32_t width = slot.width;
    const int32_t height = slot.height;
    if (texels.empty() || width < 1 || height < 1 ||
        texels.size() / 4 / static_cast<std::size_t>(width) < static_cast<std::size_t>(height))
        return false;

    const QImage& decoded = scratch().image;
    const int copyWidth = std::min(width, decoded.width());
    const int copyHeight = std::min(height, decoded.height());
    // 16-, 24- and 32-bit BMPs decode to 0xAARRGGBB words, which are taken apart directly;
    // palette images are converted to RGBA bytes first.
    const bool words =
        decoded.format() == QImage::Format_RGB32 || decoded.format() == QImage::Format_ARGB32;
    QImage converted;
    if (!words) {
        converted =
            decoded.copy(0, 0, copyWidth, copyHeight).convertToFormat(QImage::Format_RGBA8888);
        if (converted.isNull())
            return false;
    }

    // No texel is keyed when a key component is 0: nothing is below it.
    const bool keyable = keyRed > 0 && keyGreen > 0 && keyBlue > 0;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    const std::size_t photoBytes = static_cast<std::size_t>(copyWidth) * 4;
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* texel = texels.data() + static_cast<std::size_t>(row) * rowBytes;
        std::size_t done = 0;
        const int32_t imageRow = height - 1 - row; // the image's top row is the texture's top
        if (imageRow < copyHeight) {
            if (words) {
                unpackWords(reinterpret_cast<const QRgb*>(decoded.constScanLine(imageRow)),
                            copyWidth, texel);
            } else {
                std::memcpy(texel, converted.constScanLine(imageRow), photoBytes);
                for (std::size_t i = 3; i < photoBytes; i += 4)
                    texel[i] = 255;
            }
            if (keyable)
                for (std::size_t i = 0; i < photoBytes; i += 4)
                    if (texel[i] < keyRed && texel[i + 1] < keyGreen && texel[i + 2] < keyBlue)
                        texel[i + 3] = keyAlpha;
            done = photoBytes;
        }
        // Outside the image: white and opaque (255 is never below a key).
        std::memset(texel + done, 0xFF, rowBytes - done);
    }
    return true;
}

} // namespace

bool loadPhotoPixels(const CTexture& slot, std::span<uint8_t> texels, const std::string& path,
                     uint8_t keyAlpha, uint8_t keyRed, uint8_t keyGreen, uint8_t keyBlue,
                     PhotoForm form) {
    return decodeBmp(path, form) && copyToTexels(slot, texels, keyAlpha, keyRed, keyGreen, keyBlue);
}

void releasePhotoScratch() {
    scratch() = Scratch{};
}
