// TSaveUrlData: the 108-byte record another process (the page extension)
// sends with WM_COPYDATA to have a movie address filed under a category.
//
//   offset size  field
//   0      1     not used
//   1      1     address length, 0..100
//   2      100   address characters; bytes beyond the length are ignored
//   102    2     padding
//   104    4     category id, signed 32-bit, little-endian
//
// The bytes come from outside: decoding reads only within what was received
// and never takes more than 100 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct TSaveUrlData {
  static constexpr size_t kSize = 108;
  static constexpr size_t kMaxUrl = 100;

  std::string url;
  int32_t categoryId = 0;
};

// The record in the bytes received; nothing when they are fewer than 108 or
// the length byte says more than 100 (such a message is dropped).
std::optional<TSaveUrlData> DecodeSaveUrlData(const void* data, size_t size);

// The 108 bytes of a record; an address longer than 100 characters is cut.
std::string EncodeSaveUrlData(const TSaveUrlData& record);
