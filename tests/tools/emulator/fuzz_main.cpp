// Fuzz entry point of the host-byte parser (replayed by ctest, fuzzed by libFuzzer).
#include "fuzz_host_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return kolix::emu::fuzz::runHostBytes(data, size);
}
