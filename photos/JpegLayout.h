// What a JPEG's markers tell before any pixel is decoded: the frame (size, components and
// their sampling), whether it is coded progressively, and how many scans follow. The
// decoder's cost follows from them: a progressive or multi-scan file keeps the whole
// picture's coefficients in memory, and every scan is one more pass over them.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

struct JpegComponent {
    int horizontalSampling = 1;
    int verticalSampling = 1;
};

struct JpegLayout {
    int width = 0;
    int height = 0;
    bool progressive = false;
    std::vector<JpegComponent> components;
    int scans = 0; // start-of-scan markers up to the end marker or the end of the bytes
};

// The first frame header and the scans after it, stepping over headers by their length and
// over entropy-coded data to its next marker. Nothing when there is no frame header.
std::optional<JpegLayout> readJpegLayout(const QByteArray& bytes);

// The bytes libjpeg allocates for the whole picture's coefficient blocks (64 coefficients
// of 2 bytes) when the file has more than one scan; 0 for a single-scan file, which is
// decoded a row of blocks at a time.
std::int64_t jpegCoefficientBytes(const JpegLayout& layout);
