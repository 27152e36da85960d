#include "photos/HeifDecode.h"

#include "photos/HevcDecoder.h"

#include <libheif/heif.h>

#include <algorithm>
#include <memory>

namespace {

// libheif's codecs, and Norvi's HEVC decoder in front of them, are registered once for the
// process and kept.
void initialiseOnce() {
    static const bool done = [] {
        heif_init(nullptr);
        registerHevcDecoder();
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
struct OptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

// Peak bytes per pixel of a decode: the interleaved RGB(A) that libheif converts to and
// the premultiplied QImage made of it (4 + 4), beside two copies of the YCbCr planes (the
// decoder's picture and libheif's).
constexpr std::int64_t kConvertedBytesPerPixel = 4 + 4;
// The planes as the container's declared size is taken to need them: 8 bits, 4:2:0.
constexpr std::int64_t kDeclaredBytesPerPixel = kConvertedBytesPerPixel + 2 * 3 / 2;

std::int64_t bytesPerPixel(const HevcPictureSize& picture) {
    // One copy of the planes in half bytes a pixel, at 8 bits: 2 (monochrome), 3 (4:2:0),
    // 4 (4:2:2), 6 (4:4:4); deeper samples take two bytes.
    static constexpr std::int64_t halfBytes[4] = {2, 3, 4, 6};
    const std::int64_t sampleBytes = picture.bitDepth > 8 ? 2 : 1;
    return kConvertedBytesPerPixel + 2 * sampleBytes * halfBytes[picture.chromaFormat] / 2;
}

// Copies libheif's interleaved RGB or RGBA rows into a premultiplied QImage of its own.
QImage toQImage(const heif_image* image, bool alpha) {
    const int width = heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif_image_get_height(image, heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    if (!plane || width <= 0 || height <= 0)
        return {};
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return {};
    const int step = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = plane + static_cast<std::ptrdiff_t>(y) * stride;
        auto* to = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x, from += step)
            to[x] = qPremultiply(qRgba(from[0], from[1], from[2], alpha ? from[3] : 255));
    }
    return result;
}

} // namespace

bool looksLikeHeif(const QByteArray& bytes) {
    const heif_filetype_result type = heif_check_filetype(
        reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<int>(bytes.size()));
    return type == heif_filetype_yes_supported || type == heif_filetype_yes_unsupported;
}

HeifDecoded decodeHeif(const QByteArray& bytes, const ImportLimits& limits, DecodeStop& stop) {
    initialiseOnce();
    HeifDecoded out;
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context)
        return out;
    // Tiles of a grid are decoded on this thread, where the decoder finds its limits.
    heif_context_set_max_decoding_threads(context.get(), 0);
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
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
    // libheif allocates a grid's canvas by the declared size: it counts, and so does the
    // size of each picture the stream codes, which a forged container cannot hide.
    const std::int64_t declared = std::int64_t(width) * height;
    if (declared > limits.maxPixels ||
        bytes.size() + declared * kDeclaredBytesPerPixel > limits.maxBytes) {
        out.status = ImportStatus::TooLarge;
        return out;
    }
    HevcDecodeScope scope(
        [&](const HevcPictureSize& picture) {
            const std::int64_t allocated = std::max(picture.width * picture.height, declared);
            return picture.visibleWidth * picture.visibleHeight <= limits.maxPixels &&
                   bytes.size() + allocated * bytesPerPixel(picture) <= limits.maxBytes;
        },
        stop);
    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options)
        return out;
    if (options->version >= 4)
        options->decoder_id = hevcDecoderName();
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    heif_image* rawImage = nullptr;
    // Transformations stay on (the default): the result comes out upright.
    const heif_error decoded = heif_decode_image(
        handle.get(), &rawImage, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    std::unique_ptr<heif_image, ImageFree> image(rawImage);
    if (scope.refusedPicture())
        out.status = ImportStatus::TooLarge;
    else if (scope.otherCodec())
        out.status = ImportStatus::NotAnImage;
    else if (stop.reason() != DecodeStop::Reason::None)
        out.status = stoppedStatus(stop.reason());
    else if (decoded.code != heif_error_Ok || !image)
        out.status = ImportStatus::Corrupt;
    else {
        out.image = toQImage(image.get(), alpha);
        out.status = out.image.isNull() ? ImportStatus::Corrupt : ImportStatus::Ok;
    }
    return out;
}
