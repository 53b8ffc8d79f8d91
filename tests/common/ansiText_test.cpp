// Lower-casing and sort keys of the program's 8-bit text.
#include <gtest/gtest.h>

#include <string>

#include "common/ansiText.h"

// Runs of plain ASCII are lowered many bytes at a time: every byte, at every
// place in a run and next to any other, is lowered as the table lowers it.
TEST(AnsiText, LowersEveryByteAsTheTableDoes) {
  const auto& table = ansiLowerTable();
  std::string text;
  for (int c = 0; c < 256; ++c) text += static_cast<char>(c);
  for (int c = 0; c < 256; ++c) text += std::string(1 + c % 9, static_cast<char>(c)) + "Za@[`{"[c % 6];
  for (size_t from = 0; from < 16; ++from) {
    const std::string piece = text.substr(from);
    const std::string lowered = ansiLowerCase(piece);
    ASSERT_EQ(lowered.size(), piece.size());
    for (size_t i = 0; i < piece.size(); ++i)
      ASSERT_EQ(static_cast<unsigned char>(lowered[i]), table[static_cast<unsigned char>(piece[i])])
          << "byte " << static_cast<int>(static_cast<unsigned char>(piece[i])) << " at " << i << " from " << from;
  }
}

TEST(AnsiText, SortKeysAppendToWhatTheBufferHolds) {
  std::string keys = "kept";
  appendAnsiSortKey("Movies/Intro.SWF", keys);
  EXPECT_EQ(keys, "kept" + ansiSortKey("Movies/Intro.SWF"));
  EXPECT_EQ(ansiSortKey("MOVIES/intro.swf"), ansiSortKey("Movies/Intro.SWF"));
  EXPECT_LT(ansiSortKey("a.swf"), ansiSortKey("B.swf"));
}
