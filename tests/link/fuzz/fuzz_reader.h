#pragma once

#include <cstddef>
#include <cstdint>

// Feeds arbitrary bytes in arbitrary splits through the reader's byte handling in every input
// mode. Aborts (Q_ASSERT-free, with qFatal) when a delivered record fails validation or, with
// the CRC gate on, carries a bad CRC, or when a reply frame comes out malformed.
int fuzzReaderBytes(const std::uint8_t* data, std::size_t size);
