#pragma once

#include <cstddef>
#include <cstdint>

namespace kolix::emu::fuzz {

// One fuzz run over the device's host-byte parser and command handling. Byte 0 chooses how the
// input is split into reads and how much time passes between them, byte 1 switches faults on;
// the rest is what the host sends. Aborts when the device loses track of a byte or its output
// runs away; returns 0 otherwise.
int runHostBytes(const std::uint8_t* data, std::size_t size);

} // namespace kolix::emu::fuzz
