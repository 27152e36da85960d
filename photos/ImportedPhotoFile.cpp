#include "photos/ImportedPhotoFile.h"

#include "photos/DerivedPhotos.h"
#include "photos/PhotoFileForm.h"
#include "platform/Files.h"

#include <cstdint>

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;

void put(std::string& bytes, std::size_t at, std::uint32_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string headers(int width, int height, std::size_t pixelBytes, bool scrambled) {
    std::string bytes(kHeadersSize, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(bytes, 2, static_cast<std::uint32_t>(kHeadersSize + pixelBytes), 4);
    for (std::size_t i = 0; i < sizeof kDerivedMark; ++i)
        bytes[6 + i] = kDerivedMark[i];
    put(bytes, 10, kHeadersSize, 4);
    put(bytes, 14, kInfoHeaderSize, 4);
    const auto widthField = static_cast<std::uint32_t>(width);
    put(bytes, kWidthFieldOffset, scrambled ? ~widthField : widthField, kWidthFieldSize);
    put(bytes, 22, static_cast<std::uint32_t>(height), 4); // positive: bottom row first
    put(bytes, 26, 1, 2);                                  // planes
    put(bytes, 28, 24, 2);                                 // bits per pixel
    put(bytes, 34, static_cast<std::uint32_t>(pixelBytes), 4);
    return bytes;
}

} // namespace

std::string importedPhotoBytes(const QImage& image, bool scrambled) {
    if (image.isNull())
        return {};
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::size_t stride = (static_cast<std::size_t>(pixels.width()) * 3 + 3) / 4 * 4;
    const std::size_t pixelBytes = stride * static_cast<std::size_t>(pixels.height());
    std::string bytes = headers(pixels.width(), pixels.height(), pixelBytes, scrambled);
    bytes.resize(kHeadersSize + pixelBytes, '\0');
    for (int row = 0; row < pixels.height(); ++row) {
        const auto* line =
            reinterpret_cast<const QRgb*>(pixels.constScanLine(pixels.height() - 1 - row));
        char* out = bytes.data() + kHeadersSize + stride * static_cast<std::size_t>(row);
        for (int x = 0; x < pixels.width(); ++x, out += 3) {
            out[0] = static_cast<char>(qBlue(line[x]));
            out[1] = static_cast<char>(qGreen(line[x]));
            out[2] = static_cast<char>(qRed(line[x]));
        }
    }
    return bytes;
}

bool writeImportedPhoto(const QImage& image, const std::string& targetPath, bool scrambled) {
    const std::string bytes = importedPhotoBytes(image, scrambled);
    return !bytes.empty() && platform::writeFileAtomically(targetPath, bytes);
}
