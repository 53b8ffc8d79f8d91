// The hand-over record of WM_COPYDATA: only the bytes received are read.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "mainwindow/saveUrlData.h"

namespace {

std::string Record(unsigned char length, const std::string& chars, int32_t category) {
  std::string bytes(TSaveUrlData::kSize, '\x7f');  // the unused bytes may hold anything
  bytes[1] = static_cast<char>(length);
  bytes.replace(2, chars.size(), chars);
  std::memcpy(&bytes[104], &category, 4);
  return bytes;
}

TEST(SaveUrlData, TheLengthByteAloneDecidesTheAddress) {
  struct Case {
    unsigned char length;
    std::string chars, url;
    int32_t category;
  };
  const std::string hundred(100, 'a');
  const Case cases[] = {
      {14, "http://a/b.swfGARBAGE", "http://a/b.swf", 5},
      {100, hundred, hundred, 2},
      {0, "ignored", "", -1},
      {3, "abc", "abc", INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const std::string bytes = Record(c.length, c.chars, c.category);
    auto decoded = DecodeSaveUrlData(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->url, c.url);
    EXPECT_EQ(decoded->categoryId, c.category);
  }
}

TEST(SaveUrlData, ShortOrOverlongRecordsAreDropped) {
  const std::string good = Record(3, "abc", 4);
  // Each short buffer lives on the heap at its exact size, so the sanitizer
  // of the native build catches any read past it.
  for (size_t size : {size_t{0}, size_t{1}, size_t{5}, size_t{104}, size_t{107}}) {
    auto exact = std::make_unique<char[]>(size ? size : 1);
    std::memcpy(exact.get(), good.data(), size);
    EXPECT_FALSE(DecodeSaveUrlData(exact.get(), size)) << size;
  }
  EXPECT_FALSE(DecodeSaveUrlData(nullptr, 108));
  for (int length : {101, 200, 255}) {
    const std::string bytes = Record(static_cast<unsigned char>(length), "", 4);
    EXPECT_FALSE(DecodeSaveUrlData(bytes.data(), bytes.size())) << length;
  }
  // More bytes than a record: the record is the first 108.
  const std::string longer = good + std::string(50, 'z');
  ASSERT_TRUE(DecodeSaveUrlData(longer.data(), longer.size()));
  EXPECT_EQ(DecodeSaveUrlData(longer.data(), longer.size())->url, "abc");
}

TEST(SaveUrlData, EncodingRoundTripsAndCutsAtOneHundred) {
  const std::string bytes = EncodeSaveUrlData({"http://x/y.swf", -1});
  ASSERT_EQ(bytes.size(), 108u);
  EXPECT_EQ(bytes[1], 14);
  auto back = DecodeSaveUrlData(bytes.data(), bytes.size());
  EXPECT_EQ(back->url, "http://x/y.swf");
  EXPECT_EQ(back->categoryId, -1);

  const std::string cut = EncodeSaveUrlData({std::string(150, 'q'), 7});
  EXPECT_EQ(DecodeSaveUrlData(cut.data(), cut.size())->url, std::string(100, 'q'));
}

}  // namespace
