#include "photos/ConvertNewPhotos.h"

#include "photos/DerivedPhotos.h"
#include "photos/FolderList.h"
#include "photos/PhotoFileForm.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "settings/ProgramFolder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <optional>
#include <sys/stat.h>

namespace {

std::string withExtension(const std::string& name, const std::string& extension) {
    const auto dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

// A BMP of the largest texture (8192 x 8192 at 32 bits) with its headers and palette.
constexpr std::size_t largestConvertedBmp = (std::size_t(8192) * 8192 * 4) + (std::size_t(1) << 20);

enum class Conversion { Done, Unreadable, NotABmp, Clash };

// Whether the bytes are a BMP that the show's decoder takes: another picture under a
// ".bmp" name is the user's and is imported like any other, never converted.
bool isBmp(const std::string& bytes) {
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    // A top-down BMP reports a negative height.
    const QSize size = reader.size();
    return bytes.compare(0, 2, "BM") == 0 && reader.canRead() && size.width() > 0 &&
           size.height() != 0;
}

// One new photo into its scrambled ".dat". The scrambled copy is made complete under its
// new name before the plain photo goes, so a start that is cut short at any moment leaves
// the photo plain under ".bmp", scrambled under ".dat", or both: never scrambled under
// ".bmp", where the next start would scramble it back and pass it on in plain form.
Conversion convertPhoto(const std::string& folder, const std::string& name) {
    const std::string from = platform::joinPath(folder, name);
    const std::string to = platform::joinPath(folder, withExtension(name, ".dat"));
    std::optional<std::string> bytes = platform::readFile(from, largestConvertedBmp);
    if (!bytes || bytes->size() < kWidthFieldOffset + kWidthFieldSize)
        return Conversion::Unreadable;
    if (!isBmp(*bytes))
        return Conversion::NotABmp;
    for (std::size_t i = 0; i < kWidthFieldSize; ++i)
        (*bytes)[kWidthFieldOffset + i] = static_cast<char>(~(*bytes)[kWidthFieldOffset + i]);

    struct stat plain;
    const unsigned mode = ::stat(from.c_str(), &plain) == 0 ? plain.st_mode & 07777 : 0644;
    // A ".dat" that already holds exactly this photo scrambled was made by a start that
    // ended before it could remove the plain photo.
    if (!platform::createFile(to, *bytes, mode) &&
        platform::readFile(to, largestConvertedBmp) != bytes)
        return Conversion::Clash;
    platform::removeFile(from);
    return Conversion::Done;
}

} // namespace

bool changeExtensions(const std::string& folder, const std::vector<std::string>& list,
                      const std::string& extension, std::size_t* renamed) {
    std::size_t done = 0;
    bool ok = true;
    for (const std::string& name : list) {
        const std::string from = platform::joinPath(folder, name);
        const std::string to = platform::joinPath(folder, withExtension(name, extension));
        // Never replaces: an existing file under the new name is a clash, not a target.
        if (!platform::renameNoReplace(from, to)) {
            ok = false;
            break;
        }
        ++done;
    }
    if (renamed)
        *renamed = done;
    return ok;
}

void convertNewPhotos(const std::string& folder, const ConvertiblePhoto& convertible) {
    std::vector<std::string> list;
    if (!listFolder(folder, "*.bmp", list))
        return;
    // In list order, up to the first photo that cannot be converted; it and the photos
    // after it stay plain under ".bmp" for the next start. A photo that cannot be read or
    // is too short to scramble stops the conversion silently, a name that is taken says so.
    for (const std::string& name : list) {
        if (convertible && !convertible(name))
            continue;
        const Conversion result = convertPhoto(folder, name);
        if (result == Conversion::Unreadable)
            return;
        if (result == Conversion::NotABmp)
            continue;
        if (result == Conversion::Clash) {
            messages::showMessage("拡張子の変更を失敗");
            return;
        }
    }
}

ConvertiblePhoto ofTextureSize(const std::string& folder, int width, int height) {
    return [folder, width, height](const std::string& name) {
        // A file whose header is not a BMP's is no photo of the texture size.
        const auto size = readBmpSize(platform::joinPath(folder, name));
        return size && size->width == width && size->height == height;
    };
}

void convertNewPhotos(int textureWidth, int textureHeight) {
    const std::string folder = programFolder() + "/bmp";
    convertNewPhotos(folder, ofTextureSize(folder, textureWidth, textureHeight));
}
