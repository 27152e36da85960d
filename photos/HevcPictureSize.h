// The size of the pictures an HEVC stream codes, read from its sequence parameter sets:
// the size the decoder allocates, whatever the HEIF container around it declares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

struct HevcPictureSize {
    std::int64_t width = 0; // luma samples as decoded and allocated
    std::int64_t height = 0;
    std::int64_t visibleWidth = 0; // after the conformance window's crop: the picture shown
    std::int64_t visibleHeight = 0;
    int chromaFormat = 1; // 0 monochrome, 1 4:2:0, 2 4:2:2, 3 4:4:4
    int bitDepth = 8;     // the larger of luma and chroma
};

// True for a sequence parameter set NAL unit (its two-byte header included).
bool isHevcSequenceParameterSet(const std::uint8_t* nal, std::size_t size);

// The picture size a sequence parameter set NAL unit declares; nothing when it is cut
// short or malformed.
std::optional<HevcPictureSize> readHevcPictureSize(const std::uint8_t* nal, std::size_t size);
