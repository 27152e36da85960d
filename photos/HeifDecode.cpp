#include "photos/HeifDecode.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace {

// libheif's codecs are registered once for the process and kept.
void initialiseOnce() {
    static const bool done = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)done;
}

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleFree {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageFree {
    void operator()(heif_image* image) const { heif_image_release(image); }
};

// Peak bytes of a decode: the codec's YCbCr planes (at most 3 per pixel at 8 bits), the
// interleaved RGBA conversion and the QImage copy of it.
constexpr std::int64_t kDecodeBytesPerPixel = 3 + 4 + 4;

// Copies libheif's interleaved RGBA rows into a QImage that owns its pixels.
QImage toQImage(const heif_image* image, int width, int height) {
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    if (!plane)
        return {};
    QImage result(width, height, QImage::Format_RGBA8888);
    if (result.isNull())
        return {};
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(result.scanLine(y), plane + static_cast<std::ptrdiff_t>(y) * stride, rowBytes);
    return result;
}

} // namespace

bool looksLikeHeif(const QByteArray& bytes) {
    const heif_filetype_result type = heif_check_filetype(
        reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<int>(bytes.size()));
    return type == heif_filetype_yes_supported || type == heif_filetype_yes_unsupported;
}

HeifDecoded decodeHeif(const QByteArray& bytes, const ImportLimits& limits) {
    initialiseOnce();
    HeifDecoded out;
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context ||
        heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                   static_cast<std::size_t>(bytes.size()), nullptr)
                .code != heif_error_Ok)
        return out;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return out;
    std::unique_ptr<heif_image_handle, HandleFree> handle(rawHandle);
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    if (width <= 0 || height <= 0)
        return out;
    out.size = QSize(width, height);
    const std::int64_t pixels = std::int64_t(width) * height;
    if (pixels > limits.maxPixels ||
        bytes.size() + pixels * kDecodeBytesPerPixel > limits.maxBytes) {
        out.status = ImportStatus::TooLarge;
        return out;
    }
    heif_image* rawImage = nullptr;
    // Transformations stay on (the default): the result comes out upright.
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          heif_chroma_interleaved_RGBA, nullptr)
            .code != heif_error_Ok)
        return out;
    std::unique_ptr<heif_image, ImageFree> image(rawImage);
    out.image = toQImage(image.get(), heif_image_get_width(image.get(), heif_channel_interleaved),
                         heif_image_get_height(image.get(), heif_channel_interleaved));
    out.status = out.image.isNull() ? ImportStatus::Corrupt : ImportStatus::Ok;
    return out;
}
