#include "photos/PhotoImport.h"

#include "photos/FileEnds.h"
#include "photos/HeifDecode.h"
#include "photos/ImageFit.h"
#include "photos/JpegLayout.h"
#include "photos/StoppableReads.h"
#include "platform/Files.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <climits>
#include <optional>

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

// Reads the whole file, unless it alone is beyond the byte budget. Only a regular file is
// read, and the open never waits: a pipe or a device in a photo's place is refused.
ImportStatus readSource(const std::string& path, std::int64_t maxBytes, std::string& bytes) {
    platform::BoundedRead read = platform::readRegularFile(
        path, static_cast<std::size_t>(std::max<std::int64_t>(0, maxBytes)));
    switch (read.failure) {
    case platform::ReadFailure::None:
        bytes = std::move(read.bytes);
        return ImportStatus::Ok;
    case platform::ReadFailure::TooLarge:
        return ImportStatus::TooLarge;
    case platform::ReadFailure::CannotOpen:
    case platform::ReadFailure::NotRegular:
    case platform::ReadFailure::ReadError:
        break;
    }
    return ImportStatus::CannotOpen;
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

// A JPEG of several scans is read in pieces this small: 8 repeated scans at most, as the
// densest come, between two questions to the stop.
constexpr qint64 kJpegReadPiece = 256;

// What a JPEG's decoder keeps beside the pixels it puts out: the whole picture's
// coefficients when it has several scans. Too many scans are refused before any is read.
ImportStatus jpegWorkingBytes(const std::optional<JpegLayout>& layout, const ImportLimits& limits,
                              std::int64_t& workingBytes) {
    if (!layout)
        return ImportStatus::Corrupt;
    if (layout->scans > limits.maxJpegScans)
        return ImportStatus::TooSlow;
    workingBytes = jpegCoefficientBytes(*layout);
    return ImportStatus::Ok;
}

// Checks what the reader and the bytes declare against the limits, then decodes.
ImportStatus planAndDecode(QImageReader& reader, const QByteArray& bytes,
                           const std::optional<JpegLayout>& jpeg, QSize target,
                           const ImportLimits& limits, QImage& decoded, QSize& uprightSize) {
    if (!reader.canRead())
        return ImportStatus::NotAnImage;
    const QSize stored = reader.size();
    if (stored.isEmpty())
        return ImportStatus::Corrupt; // no size, no bound on the decode: refused
    uprightSize = swapsAxes(reader.transformation()) ? stored.transposed() : stored;
    if (std::int64_t(stored.width()) * stored.height() > limits.maxPixels)
        return ImportStatus::TooLarge;
    std::int64_t decoderBytes = 0;
    if (reader.format() == "jpeg") {
        const ImportStatus layout = jpegWorkingBytes(jpeg, limits, decoderBytes);
        if (layout != ImportStatus::Ok)
            return layout;
    }
    const QSize decodeSize = planDecodeSize(reader, stored, target);
    const std::int64_t pixels = std::int64_t(decodeSize.width()) * decodeSize.height();
    const std::int64_t budget = limits.maxBytes - bytes.size() - decoderBytes;
    if (pixels * (bytesPerPixel(reader.imageFormat()) + kWorkingBytesPerPixel) > budget)
        return ImportStatus::TooLarge;
    // Qt's own guard on each image it allocates, should a decoder find more than declared.
    constexpr std::int64_t mebibyte = 1 << 20;
    reader.setAllocationLimit(
        static_cast<int>(std::min<std::int64_t>((budget + mebibyte - 1) / mebibyte, INT_MAX)));
    if (!holdsWholeImage(reader.format(), bytes))
        return ImportStatus::Corrupt;
    return reader.read(&decoded) ? ImportStatus::Ok : ImportStatus::Corrupt;
}

// Decodes through Qt's image readers, refusing before decoding what the limits forbid;
// the reads fail once `stop` is reached, and so does the decode. A JPEG of one scan is the
// exception: its work is bounded by its size, and libjpeg-turbo's fast decoding wants the
// data at hand, which Qt gives it from a QBuffer all at once.
ImportStatus decodeWithQt(const QByteArray& bytes, QSize target, const ImportLimits& limits,
                          DecodeStop& stop, QImage& decoded, QSize& uprightSize) {
    const std::optional<JpegLayout> jpeg = readJpegLayout(bytes);
    QBuffer whole;
    StoppableReads pieces(bytes, stop);
    QIODevice* device = &pieces;
    if (jpeg && jpegCoefficientBytes(*jpeg) == 0) {
        whole.setData(bytes);
        whole.open(QIODevice::ReadOnly);
        device = &whole;
    } else if (jpeg) {
        pieces.limitReadsTo(kJpegReadPiece);
    }
    QImageReader reader(device);
    reader.setAutoTransform(true);
    const ImportStatus status =
        planAndDecode(reader, bytes, jpeg, target, limits, decoded, uprightSize);
    // A stopped decode may have come back with an image, its missing part filled in, or
    // with a failure that only the stop caused.
    if (stop.reason() != DecodeStop::Reason::None) {
        decoded = QImage();
        return stoppedStatus(stop.reason());
    }
    return status;
}

} // namespace

ImportResult importPhoto(const std::string& sourcePath, int width, int height,
                         const ImportLimits& limits, const std::atomic<bool>* cancel) {
    ImportResult result;
    if (width <= 0 || height <= 0) {
        result.status = ImportStatus::BadTarget;
        return result;
    }
    DecodeStop stop(cancel, limits.maxCpuMs);
    std::string source;
    result.status = readSource(sourcePath, limits.maxBytes, source);
    if (result.status != ImportStatus::Ok)
        return result;
    // The bytes stay in `source`; the decoders read them in place.
    const QByteArray bytes =
        QByteArray::fromRawData(source.data(), static_cast<qsizetype>(source.size()));
    QImage decoded;
    if (looksLikeHeif(bytes)) {
        HeifDecoded heif = decodeHeif(bytes, limits, stop);
        result.status = heif.status;
        result.sourceSize = heif.size;
        decoded = std::move(heif.image);
    } else {
        result.status =
            decodeWithQt(bytes, QSize(width, height), limits, stop, decoded, result.sourceSize);
    }
    if (result.status != ImportStatus::Ok)
        return result;
    if (cancel && cancel->load()) {
        result.status = ImportStatus::Cancelled;
        return result;
    }
    result.image = fillResample(decoded, QSize(width, height));
    if (result.image.isNull())
        result.status = ImportStatus::Corrupt;
    return result;
}

ImportStatus stoppedStatus(DecodeStop::Reason reason) {
    return reason == DecodeStop::Reason::Cancelled ? ImportStatus::Cancelled
                                                   : ImportStatus::TooSlow;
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
    case ImportStatus::TooSlow:
        return "too slow";
    case ImportStatus::Cancelled:
        return "cancelled";
    }
    return "unknown";
}
