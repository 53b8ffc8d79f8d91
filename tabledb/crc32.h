// CRC-32 as zlib computes it (the polynomial of ZIP and PNG), with the
// processor's carry-less multiply where it has one: checking every record of
// a large journal at open is then a small part of the time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tabledb {

// The CRC of `crc`'s message followed by `length` more bytes; 0 starts one.
uint32_t Crc32(uint32_t crc, const void* data, size_t length);

}  // namespace tabledb
