// Small SWF files made for the tests: a stage, a frame rate, a background
// colour and a number of empty frames, plain or zlib-compressed.
#pragma once

#include <cstdint>
#include <string>

namespace moviecontroltest {

struct SwfSpec {
  int widthPixels = 200;
  int heightPixels = 100;
  uint16_t frameRate = 12 << 8;  // 8.8
  uint16_t frameCount = 10;      // written in the header
  int showFrames = -1;           // ShowFrame tags; -1 means frameCount
  int64_t background = 0x336699; // -1 leaves out SetBackgroundColor
  bool compressed = false;
  bool longTags = false;         // write every tag with the long header
};

std::string MakeSwf(const SwfSpec& shape);

}  // namespace moviecontroltest
