#include "photos/PhotoImport.h"

#include "photos/HeifDecode.h"
#include "photos/ImageFit.h"
#include "photos/FileEnds.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <climits>

namespace {

// Working copies beside the decoded image: the conversion to premultiplied ARGB32.
constexpr std::int64_t kWorkingBytesPerPixel = 4;

std::int64_t bytesPerPixel(QImage::Format format) {
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    return std::max<std::int64_t>(4, (bits + 7) / 8);
}

bool swapsAxes(QImageIOHandler::Transformations transformation) {
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

// Reads the whole file, unless it alone is beyond the byte budget.
ImportStatus readSource(const std::string& path, std::int64_t maxBytes, QByteArray& bytes) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly) || file.isSequential())
        return ImportStatus::CannotOpen;
    if (file.size() > maxBytes)
        return ImportStatus::TooLarge;
    bytes = file.readAll();
    return bytes.size() == file.size() ? ImportStatus::Ok : ImportStatus::CannotOpen;
}

// Qt fills what a cut-short JPEG or GIF lacks and reports success; the others fail.
bool holdsWholeImage(const QByteArray& format, const QByteArray& bytes) {
    if (format == "jpeg")
        return jpegHasEnd(bytes);
    if (format == "gif")
        return gifFirstFrameComplete(bytes);
    return true;
}

// Sets up a reduced decode where the format can do one (JPEG by M/8 DCT scaling) and
// returns the size the decoder will produce, in the stored orientation.
QSize planDecodeSize(QImageReader& reader, QSize stored, QSize target) {
    if (reader.format() != "jpeg" || !reader.supportsOption(QImageIOHandler::ScaledSize))
        return stored;
    if (swapsAxes(reader.transformation()))
        target.transpose();
    const QSize reduced = reducedDecodeSize(stored, target);
    if (!reduced.isValid())
        return stored;
    reader.setScaledSize(reduced);
    return reduced;
}

// Decodes through Qt's image readers, refusing before decoding what the limits forbid.
ImportStatus decodeWithQt(const QByteArray& bytes, QSize target, const ImportLimits& limits,
                          QImage& decoded, QSize& uprightSize) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return ImportStatus::NotAnImage;
    const QSize stored = reader.size();
    if (stored.isEmpty())
        return ImportStatus::Corrupt; // no size, no bound on the decode: refused
    uprightSize = swapsAxes(reader.transformation()) ? stored.transposed() : stored;
    if (std::int64_t(stored.width()) * stored.height() > limits.maxPixels)
        return ImportStatus::TooLarge;
    const QSize decodeSize = planDecodeSize(reader, stored, target);
    const std::int64_t pixels = std::int64_t(decodeSize.width()) * decodeSize.height();
    const std::int64_t budget = limits.maxBytes - bytes.size();
    if (pixels * (bytesPerPixel(reader.imageFormat()) + kWorkingBytesPerPixel) > budget)
        return ImportStatus::TooLarge;
    // Qt's own guard on each image it allocates, should a decoder find more than declared.
    constexpr std::int64_t mebibyte = 1 << 20;
    reader.setAllocationLimit(
        static_cast<int>(std::min<std::int64_t>((budget + mebibyte - 1) / mebibyte, INT_MAX)));
    if (!holdsWholeImage(reader.format(), bytes))
        return ImportStatus::Corrupt;
    if (!reader.read(&decoded))
        return ImportStatus::Corrupt;
    return ImportStatus::Ok;
}

} // namespace

ImportResult importPhoto(const std::string& sourcePath, int width, int height,
                         const ImportLimits& limits) {
    ImportResult result;
    if (width <= 0 || height <= 0) {
        result.status = ImportStatus::BadTarget;
        return result;
    }
    QByteArray bytes;
    result.status = readSource(sourcePath, limits.maxBytes, bytes);
    if (result.status != ImportStatus::Ok)
        return result;
    QImage decoded;
    if (looksLikeHeif(bytes)) {
        HeifDecoded heif = decodeHeif(bytes, limits);
        result.status = heif.status;
        result.sourceSize = heif.size;
        decoded = std::move(heif.image);
    } else {
        result.status =
            decodeWithQt(bytes, QSize(width, height), limits, decoded, result.sourceSize);
    }
    if (result.status != ImportStatus::Ok)
        return result;
    result.image = fillResample(decoded, QSize(width, height));
    if (result.image.isNull())
        result.status = ImportStatus::Corrupt;
    return result;
}

const char* importStatusName(ImportStatus status) {
    switch (status) {
    case ImportStatus::Ok:
        return "ok";
    case ImportStatus::BadTarget:
        return "bad target size";
    case ImportStatus::CannotOpen:
        return "cannot open";
    case ImportStatus::NotAnImage:
        return "not an image";
    case ImportStatus::TooLarge:
        return "too large";
    case ImportStatus::Corrupt:
        return "corrupt";
    }
    return "unknown";
}
