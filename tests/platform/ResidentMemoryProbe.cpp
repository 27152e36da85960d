// A library the resident-memory test loads after its start: a table of constants that
// fills many pages of its read-only part, and a variable in its writable part.
#include <array>
#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t tableWords = 64 * 1024; // 256 KB

constexpr std::array<std::uint32_t, tableWords> makeTable() {
    std::array<std::uint32_t, tableWords> table{};
    std::uint32_t value = 2463534242u;
    for (std::uint32_t& word : table) {
        value ^= value << 13;
        value ^= value >> 17;
        value ^= value << 5;
        word = value;
    }
    return table;
}

constexpr std::array<std::uint32_t, tableWords> table = makeTable();

} // namespace

extern "C" {

std::uint32_t probeWritable = 0;

const std::uint32_t* probeTable() {
    return table.data();
}

std::size_t probeTableBytes() {
    return sizeof table;
}

// Reads every word of the table, so that all its pages are resident.
std::uint64_t probeTableSum() {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < tableWords; ++i)
        sum += static_cast<const volatile std::uint32_t*>(table.data())[i];
    return sum;
}
}
