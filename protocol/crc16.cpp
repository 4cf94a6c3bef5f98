/*
 * Builds the 256-entry lookup table for the reflected CRC-16/X-25 once, so crc16X25 in the header
 * can process one byte per table lookup.
 */
#include "protocol/crc16.h"

namespace kolix::protocol {
namespace {

constexpr std::array<std::uint16_t, 256> makeTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        // Each entry is the byte's value shifted right eight times, with the polynomial XORed in
        // whenever a one bit leaves the bottom.
        unsigned c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) ? (c >> 1) ^ 0x8408u : c >> 1;
        table[n] = static_cast<std::uint16_t>(c);
    }
    return table;
}

} // namespace

const std::array<std::uint16_t, 256> s_crc16X25Tbl = makeTable();

} // namespace kolix::protocol
