// Fuzz entry point of the reader's byte handling (replayed by ctest, fuzzed by libFuzzer).
#include "fuzz_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzReaderBytes(data, size);
}
