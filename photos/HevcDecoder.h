// Norvi decodes the HEVC pictures of HEIF files with its own libheif decoder, built on
// libde265 like libheif's. It reads the picture size of every sequence parameter set
// before the decoder sees it, and refuses a picture beyond the allowance. (The size the
// container declares can be false; what the decoder allocates follows the parameter
// sets.) It checks the decode's stop between steps, and it decodes on the calling thread.
// Pictures of other codecs in a HEIF file (AV1, AVC, JPEG ...) are refused, because their
// sizes are not checked.
#pragma once

#include "photos/DecodeStop.h"
#include "photos/HevcPictureSize.h"

#include <functional>

// Registers the decoders with libheif, after heif_init; once per process.
void registerHevcDecoder();

// libheif's name of the decoder, for heif_decoding_options::decoder_id.
const char* hevcDecoderName();

// While it lives, the HEIF decodes on this thread take only pictures it admits and stop
// when `stop` is reached. libheif must decode on this thread too (no decoding threads).
class HevcDecodeScope {
public:
    using Admits = std::function<bool(const HevcPictureSize&)>;
    HevcDecodeScope(Admits admits, DecodeStop& stop);
    ~HevcDecodeScope();
    HevcDecodeScope(const HevcDecodeScope&) = delete;
    HevcDecodeScope& operator=(const HevcDecodeScope&) = delete;

    // A picture beyond the allowance was met and refused.
    bool refusedPicture() const { return refusedPicture_; }
    // A picture of another codec than HEVC was met and refused.
    bool otherCodec() const { return otherCodec_; }

    // For the decoders.
    static HevcDecodeScope* current();
    bool admit(const HevcPictureSize& picture);
    void noteOtherCodec() { otherCodec_ = true; }
    DecodeStop& stop() { return stop_; }

private:
    Admits admits_;
    DecodeStop& stop_;
    HevcDecodeScope* outer_;
    bool refusedPicture_ = false;
    bool otherCodec_ = false;
};
