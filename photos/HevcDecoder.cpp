#include "photos/HevcDecoder.h"

#include <libde265/de265.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include <cstring>

namespace {

// Above libheif's own decoders (100), so that every HEIF picture comes here.
constexpr int kPriority = 1000;
constexpr int kPluginApiVersion = 3;
constexpr char kName[] = "norvi-hevc";
constexpr char kOtherName[] = "norvi-other-codecs";

thread_local HevcDecodeScope* currentScope = nullptr;

heif_error ok() {
    return {heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

heif_error failure(heif_error_code code, heif_suberror_code detail, const char* message) {
    return {code, detail, message};
}

struct Decoder {
    de265_decoder_context* context = nullptr;
};

const char* pluginName() {
    return "libde265 HEVC decoder with Norvi's size and time limits";
}

void initPlugin() {
    de265_init();
}

void deinitPlugin() {
    de265_free();
}

int supportsHevc(heif_compression_format format) {
    return format == heif_compression_HEVC ? kPriority : 0;
}

heif_error newDecoder(void** out) {
    auto* decoder = new Decoder;
    decoder->context = de265_new_decoder();
    if (!decoder->context) {
        delete decoder;
        return failure(heif_error_Memory_allocation_error, heif_suberror_Unspecified, "no decoder");
    }
    // No worker threads: libde265 then decodes on the calling thread, whose CPU time the
    // stop counts.
    *out = decoder;
    return ok();
}

void freeDecoder(void* raw) {
    auto* decoder = static_cast<Decoder*>(raw);
    de265_free_decoder(decoder->context);
    delete decoder;
}

void setStrictDecoding(void*, int) {}

// libheif hands over NAL units each after a 4-byte big-endian length.
heif_error pushData(void* raw, const void* data, size_t size) {
    auto* decoder = static_cast<Decoder*>(raw);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    HevcDecodeScope* scope = HevcDecodeScope::current();
    std::size_t at = 0;
    while (at < size) {
        if (size - at < 4)
            return failure(heif_error_Decoder_plugin_error, heif_suberror_End_of_data, "");
        const std::size_t length = (std::size_t(bytes[at]) << 24) |
                                   (std::size_t(bytes[at + 1]) << 16) |
                                   (std::size_t(bytes[at + 2]) << 8) | bytes[at + 3];
        at += 4;
        if (length > size - at)
            return failure(heif_error_Decoder_plugin_error, heif_suberror_End_of_data, "");
        const std::uint8_t* nal = bytes + at;
        if (isHevcSequenceParameterSet(nal, length)) {
            const auto picture = readHevcPictureSize(nal, length);
            if (!picture)
                return failure(heif_error_Invalid_input, heif_suberror_Unspecified,
                               "malformed sequence parameter set");
            if (scope && !scope->admit(*picture))
                return failure(heif_error_Memory_allocation_error,
                               heif_suberror_Security_limit_exceeded, "picture too large");
        }
        de265_push_NAL(decoder->context, nal, static_cast<int>(length), 0, nullptr);
        at += length;
    }
    return ok();
}

heif_error toHeifImage(const de265_image* picture, heif_image** out) {
    const de265_chroma chroma = de265_get_chroma_format(picture);
    const bool mono = chroma == de265_chroma_mono;
    heif_image* image = nullptr;
    heif_error error =
        heif_image_create(de265_get_image_width(picture, 0), de265_get_image_height(picture, 0),
                          mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
                          static_cast<heif_chroma>(chroma), &image);
    if (error.code != heif_error_Ok)
        return error;
    const heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    const int depth = de265_get_bits_per_pixel(picture, 0);
    for (int c = 0; c < (mono ? 1 : 3); ++c) {
        const int width = de265_get_image_width(picture, c);
        const int height = de265_get_image_height(picture, c);
        if (de265_get_bits_per_pixel(picture, c) != depth || width <= 0 || height <= 0) {
            heif_image_release(image);
            return failure(heif_error_Decoder_plugin_error, heif_suberror_Invalid_image_size,
                           "unusual planes");
        }
        error = heif_image_add_plane(image, channels[c], width, height, depth);
        if (error.code != heif_error_Ok) {
            heif_image_release(image);
            return error;
        }
        int fromStride = 0, toStride = 0;
        const std::uint8_t* from = de265_get_image_plane(picture, c, &fromStride);
        std::uint8_t* to = heif_image_get_plane(image, channels[c], &toStride);
        const std::size_t rowBytes = static_cast<std::size_t>(width) * ((depth + 7) / 8);
        for (int y = 0; y < height; ++y)
            std::memcpy(to + std::ptrdiff_t(y) * toStride, from + std::ptrdiff_t(y) * fromStride,
                        rowBytes);
    }
    // The colours as the stream describes them, for libheif's conversion to RGB.
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    if (nclx) {
        heif_nclx_color_profile_set_color_primaries(
            nclx, static_cast<std::uint16_t>(de265_get_image_colour_primaries(picture)));
        heif_nclx_color_profile_set_transfer_characteristics(
            nclx, static_cast<std::uint16_t>(de265_get_image_transfer_characteristics(picture)));
        heif_nclx_color_profile_set_matrix_coefficients(
            nclx, static_cast<std::uint16_t>(de265_get_image_matrix_coefficients(picture)));
        nclx->full_range_flag = static_cast<std::uint8_t>(de265_get_image_full_range_flag(picture));
        heif_image_set_nclx_color_profile(image, nclx);
        heif_nclx_color_profile_free(nclx);
    }
    *out = image;
    return ok();
}

heif_error decodeImage(void* raw, heif_image** out) {
    auto* decoder = static_cast<Decoder*>(raw);
    HevcDecodeScope* scope = HevcDecodeScope::current();
    *out = nullptr;
    de265_flush_data(decoder->context);
    int more = 1;
    while (more) {
        if (scope && scope->stop().reached())
            return failure(heif_error_Decoder_plugin_error, heif_suberror_Unspecified, "stopped");
        more = 0;
        if (de265_decode(decoder->context, &more) != DE265_OK)
            break;
        // An image item holds one picture: the first one out is it.
        if (const de265_image* picture = de265_get_next_picture(decoder->context)) {
            const heif_error error = toHeifImage(picture, out);
            de265_release_next_picture(decoder->context);
            return error;
        }
    }
    return failure(heif_error_Decoder_plugin_error, heif_suberror_Unspecified, "no picture");
}

const heif_decoder_plugin kHevcPlugin{
    kPluginApiVersion, pluginName, initPlugin,  deinitPlugin,      supportsHevc, newDecoder,
    freeDecoder,       pushData,   decodeImage, setStrictDecoding, kName};

// Every other codec libheif may bring (its AV1 decoders among them) meets this one.
const char* otherPluginName() {
    return "Norvi's refusal of codecs other than HEVC";
}

int supportsOthers(heif_compression_format format) {
    return format != heif_compression_HEVC && format != heif_compression_undefined ? kPriority : 0;
}

heif_error newRefusal(void** out) {
    *out = nullptr;
    return ok();
}

void freeRefusal(void*) {}

heif_error pushNothing(void*, const void*, size_t) {
    return ok();
}

heif_error refuse(void*, heif_image** out) {
    *out = nullptr;
    if (HevcDecodeScope* scope = HevcDecodeScope::current())
        scope->noteOtherCodec();
    return failure(heif_error_Unsupported_feature, heif_suberror_Unsupported_codec,
                   "only HEVC pictures are decoded");
}

const heif_decoder_plugin kOtherPlugin{
    kPluginApiVersion, otherPluginName, nullptr, nullptr,           supportsOthers, newRefusal,
    freeRefusal,       pushNothing,     refuse,  setStrictDecoding, kOtherName};

} // namespace

void registerHevcDecoder() {
    heif_register_decoder_plugin(&kHevcPlugin);
    heif_register_decoder_plugin(&kOtherPlugin);
}

const char* hevcDecoderName() {
    return kName;
}

HevcDecodeScope::HevcDecodeScope(Admits admits, DecodeStop& stop)
    : admits_(std::move(admits)), stop_(stop), outer_(currentScope) {
    currentScope = this;
}

HevcDecodeScope::~HevcDecodeScope() {
    currentScope = outer_;
}

HevcDecodeScope* HevcDecodeScope::current() {
    return currentScope;
}

bool HevcDecodeScope::admit(const HevcPictureSize& picture) {
    if (admits_(picture))
        return true;
    refusedPicture_ = true;
    return false;
}
