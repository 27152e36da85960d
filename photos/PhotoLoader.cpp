#include "photos/PhotoLoader.h"

#include "photos/CTexture.h"
#include "photos/PhotoFileForm.h"
#include "photos/TextureBuilder.h"
#include "platform/Files.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr qint64 largestSide = 16384;
// Qt's own allocation limit for decoded images; the cleared image below is made by us and
// would not be checked against it.
constexpr qint64 largestImageBytes = qint64(256) << 20;

// A photo file that notices when the decoder wants more bytes than the file holds. Qt's
// BMP decoder then stops early but still reports success, leaving the rest of the image
// uninitialised; such a file is treated as unreadable. Opened unbuffered, so that every
// read asks for exactly what the decoder needs and never reads ahead.
class PhotoFile : public QFile {
public:
    using QFile::QFile;
    bool ranOut() const { return ranOut_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 got = QFile::readData(data, maxSize);
        if (got < maxSize)
            ranOut_ = true;
        return got;
    }

private:
    bool ranOut_ = false;
};

std::optional<QImage> decodeBmp(const std::string& path) {
    // Anything but a regular file (a folder named like a photo, a pipe that would block)
    // is not a photo.
    if (!platform::isRegularFile(path))
        return std::nullopt;
    PhotoFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    QImageReader reader(&file, "bmp");
    reader.setAutoDetectImageFormat(false); // a photo is a BMP, whatever else Qt could read

    // Refuse absurd sizes from the header before anything is allocated. A top-down BMP
    // reports a negative height here.
    const QSize size = reader.size();
    const qint64 width = size.width();
    const qint64 height = qAbs(qint64(size.height()));
    if (width < 1 || height < 1 || width > largestSide || height > largestSide ||
        width * height * 4 > largestImageBytes)
        return std::nullopt;

    // Pixels an RLE stream skips are not written by the decoder: hand it a cleared image
    // of the size and format it will produce, which it fills in place, so that those
    // pixels show colour index 0 instead of stale memory.
    QImage image;
    const QImage::Format format = reader.imageFormat();
    if (format != QImage::Format_Invalid) {
        image = QImage(static_cast<int>(width), static_cast<int>(height), format);
        if (image.isNull())
            return std::nullopt;
        image.fill(0);
    }
    if (!reader.read(&image) || file.ranOut() || image.isNull())
        return std::nullopt;
    return image;
}

// Writes the texels of one photo into pixelBuffer.
bool copyToPixelBuffer(QImage photo, const CTexture& slot, uint8_t keyAlpha, uint8_t keyRed,
                       uint8_t keyGreen, uint8_t keyBlue) {
    const int32_t width = slot.width;
    const int32_t height = slot.height;
    if (!pixelBuffer || width < 1 || height < 1 ||
        pixelBufferBytes / 4 / static_cast<std::size_t>(width) < static_cast<std::size_t>(height))
        return false;

    const int copyWidth = std::min(width, photo.width());
    const int copyHeight = std::min(height, photo.height());
    if (copyWidth < photo.width() || copyHeight < photo.height())
        photo = photo.copy(0, 0, copyWidth, copyHeight);
    photo.convertTo(QImage::Format_RGBA8888);
    if (photo.isNull() || photo.format() != QImage::Format_RGBA8888)
        return false;

    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    const std::size_t photoBytes = static_cast<std::size_t>(copyWidth) * 4;
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* texel = pixelBuffer.get() + static_cast<std::size_t>(row) * rowBytes;
        std::size_t done = 0;
        const int32_t imageRow = height - 1 - row; // the image's top row is the texture's top
        if (imageRow < copyHeight) {
            std::memcpy(texel, photo.constScanLine(imageRow), photoBytes);
            for (std::size_t i = 0; i < photoBytes; i += 4) {
                const bool keyed =
                    texel[i] < keyRed && texel[i + 1] < keyGreen && texel[i + 2] < keyBlue;
                texel[i + 3] = keyed ? keyAlpha : 255;
            }
            done = photoBytes;
        }
        // Outside the image: white and opaque (255 is never below a key).
        std::memset(texel + done, 0xFF, rowBytes - done);
    }
    return true;
}

} // namespace

bool loadPhotoPixels(const CTexture& slot, const std::string& path, uint8_t keyAlpha,
                     uint8_t keyRed, uint8_t keyGreen, uint8_t keyBlue) {
    std::optional<QImage> photo = decodeBmp(path);
    return photo && copyToPixelBuffer(std::move(*photo), slot, keyAlpha, keyRed, keyGreen, keyBlue);
}

bool loadPhotoPixelsAndDelete(const CTexture& slot, const std::string& path, uint8_t keyAlpha,
                              uint8_t keyRed, uint8_t keyGreen, uint8_t keyBlue) {
    std::optional<QImage> photo = decodeBmp(path);
    platform::removeFile(path);
    return photo && copyToPixelBuffer(std::move(*photo), slot, keyAlpha, keyRed, keyGreen, keyBlue);
}

bool copyAndRestore(const std::string& source, const std::string& target, long offset,
                    std::size_t count) {
    if (!platform::copyFile(source, target))
        return false;
    std::vector<unsigned char> scratch(count);
    return invertFileBytes(target, offset, count, scratch);
}
