// The fast CRC-32 checked against zlib's on generated input: every length
// around the folding sizes, from any starting CRC, at any alignment.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <zlib.h>

#include "tabledb/crc32.h"

TEST(Crc32, MatchesZlibForEveryLengthStartAndAlignment) {
  std::mt19937 random(20261214);
  std::string bytes(5000, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t length : {0, 1, 15, 16, 17, 63, 64, 65, 79, 80, 127, 128, 129, 200, 255, 256, 1000, 4096, 4999}) {
    for (size_t offset : {0, 1, 7}) {
      if (offset + length > bytes.size()) continue;
      for (uint32_t start : {0u, 0xFFFFFFFFu, static_cast<uint32_t>(random())}) {
        SCOPED_TRACE(std::to_string(length) + " bytes at " + std::to_string(offset) + " from " + std::to_string(start));
        EXPECT_EQ(tabledb::Crc32(start, data + offset, length), ::crc32_z(start, data + offset, length));
      }
    }
  }
}

TEST(Crc32, ChainedPiecesGiveTheCrcOfTheWhole) {
  const std::string text = "a journal record: its length, the length inverted, and a payload of some bytes";
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  EXPECT_EQ(tabledb::Crc32(tabledb::Crc32(0, data, 8), data + 8, text.size() - 8), ::crc32_z(0, data, text.size()));
  EXPECT_EQ(tabledb::Crc32(0, "123456789", 9), 0xCBF43926u);  // the published check value
}
