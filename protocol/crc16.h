#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kolix::protocol {

// CRC-16/X-25: reflected polynomial 0x8408, initial value 0xFFFF, result complemented.
extern const std::array<std::uint16_t, 256> s_crc16X25Tbl;

inline std::uint16_t crc16X25(const std::uint8_t* data, std::ptrdiff_t len)
{
    if (len < 1)
        return 0;
    std::uint16_t crc = 0xFFFF;
    for (std::ptrdiff_t i = 0; i < len; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ s_crc16X25Tbl[(crc ^ data[i]) & 0xFF]);
    return static_cast<std::uint16_t>(~crc);
}

} // namespace kolix::protocol
