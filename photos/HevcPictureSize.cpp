#include "photos/HevcPictureSize.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kSequenceParameterSet = 33;
constexpr std::size_t kNalHeaderBytes = 2;
// Bits of a profile's description in profile_tier_level(): space, tier, profile, 32
// compatibility flags, 4 source flags and 44 reserved or constraint bits.
constexpr int kProfileBits = 2 + 1 + 5 + 32 + 4 + 44;
constexpr int kLevelBits = 8;

// Reads the payload bits of a NAL unit, emulation prevention bytes (00 00 03) removed.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size) {
        int zeros = 0;
        for (std::size_t i = 0; i < size; ++i) {
            if (zeros >= 2 && data[i] == 3) {
                zeros = 0;
                continue;
            }
            zeros = data[i] == 0 ? zeros + 1 : 0;
            bytes_.push_back(data[i]);
        }
    }
    bool ok() const { return ok_; }
    std::uint32_t bits(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 1) | bit();
        return value;
    }
    void skip(int count) {
        for (int i = 0; i < count; ++i)
            bit();
    }
    // ue(v): leading zeros, a one, and as many bits again.
    std::uint32_t unsignedGolomb() {
        int zeros = 0;
        while (ok_ && bit() == 0)
            if (++zeros > 31)
                ok_ = false;
        if (!ok_)
            return 0;
        return static_cast<std::uint32_t>((std::uint64_t(1) << zeros) - 1 + bits(zeros));
    }

private:
    std::uint32_t bit() {
        if (position_ >= bytes_.size() * 8) {
            ok_ = false;
            return 0;
        }
        const std::uint32_t value = (bytes_[position_ / 8] >> (7 - position_ % 8)) & 1;
        ++position_;
        return value;
    }
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

void skipProfileTierLevel(BitReader& in, int subLayers) {
    in.skip(kProfileBits + kLevelBits);
    bool profilePresent[8] = {};
    bool levelPresent[8] = {};
    for (int i = 0; i < subLayers; ++i) {
        profilePresent[i] = in.bits(1);
        levelPresent[i] = in.bits(1);
    }
    if (subLayers > 0)
        in.skip(2 * (8 - subLayers));
    for (int i = 0; i < subLayers; ++i)
        in.skip((profilePresent[i] ? kProfileBits : 0) + (levelPresent[i] ? kLevelBits : 0));
}

} // namespace

bool isHevcSequenceParameterSet(const std::uint8_t* nal, std::size_t size) {
    return size >= kNalHeaderBytes && ((nal[0] >> 1) & 0x3F) == kSequenceParameterSet;
}

std::optional<HevcPictureSize> readHevcPictureSize(const std::uint8_t* nal, std::size_t size) {
    if (!isHevcSequenceParameterSet(nal, size))
        return std::nullopt;
    BitReader in(nal + kNalHeaderBytes, size - kNalHeaderBytes);
    in.skip(4); // sps_video_parameter_set_id
    const int subLayers = static_cast<int>(in.bits(3));
    if (subLayers > 6)
        return std::nullopt;
    in.skip(1); // sps_temporal_id_nesting_flag
    skipProfileTierLevel(in, subLayers);
    in.unsignedGolomb(); // sps_seq_parameter_set_id
    HevcPictureSize picture;
    picture.chromaFormat = static_cast<int>(in.unsignedGolomb());
    if (picture.chromaFormat == 3)
        in.skip(1); // separate_colour_plane_flag
    picture.width = in.unsignedGolomb();
    picture.height = in.unsignedGolomb();
    std::int64_t cropped[4] = {}; // left, right, top, bottom, in chroma samples
    if (in.bits(1))               // conformance_window_flag
        for (std::int64_t& offset : cropped)
            offset = in.unsignedGolomb();
    const int chromaWide = picture.chromaFormat == 1 || picture.chromaFormat == 2 ? 2 : 1;
    const int chromaHigh = picture.chromaFormat == 1 ? 2 : 1;
    picture.visibleWidth =
        std::max<std::int64_t>(0, picture.width - chromaWide * (cropped[0] + cropped[1]));
    picture.visibleHeight =
        std::max<std::int64_t>(0, picture.height - chromaHigh * (cropped[2] + cropped[3]));
    const std::uint32_t lumaDepth = in.unsignedGolomb() + 8;
    const std::uint32_t chromaDepth = in.unsignedGolomb() + 8;
    if (!in.ok() || picture.chromaFormat > 3 || lumaDepth > 16 || chromaDepth > 16)
        return std::nullopt;
    picture.bitDepth = static_cast<int>(std::max(lumaDepth, chromaDepth));
    return picture;
}
