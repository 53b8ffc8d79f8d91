/*
 * Builds a small SWF movie in memory from an SwfSpec. The body holds the stage rectangle in twips,
 * the frame rate and frame count, an optional background-colour tag, a label tag and a show-frame
 * tag per frame, and the end tag. BitWriter packs the rectangle's bit fields, and U16 and U32
 * write little-endian integers. Tag chooses between the short and long record header. The 8-byte
 * file header always records the uncompressed length, and for "CWS" only the body after that
 * header is zlib-compressed.
 */
#include "tests/moviecontrol/swfBuilder.h"

#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace moviecontroltest {
namespace {

// Packs values most significant bit first into bytes, in the order Put is called.
class BitWriter {
 public:
  void Put(uint32_t value, unsigned count) {
    // i runs from count-1 down to 0, so the top bit goes first; a count of 0 writes nothing.
    for (unsigned i = count; i-- > 0;) {
      current_ = static_cast<uint8_t>(current_ << 1 | ((value >> i) & 1u));
      if (++used_ == 8) Flush();
    }
  }
  std::string Bytes() {
    if (used_ != 0) {
      // Pads the last partial byte with zero bits on the right: three used bits 101 become
      // 10100000.
      current_ = static_cast<uint8_t>(current_ << (8 - used_));
      Flush();
    }
    return out_;
  }

 private:
  void Flush() {
    out_.push_back(static_cast<char>(current_));
    current_ = 0;
    used_ = 0;
  }
  std::string out_;
  uint8_t current_ = 0;
  unsigned used_ = 0;
};

// Low byte first; bits above the lowest 16 are dropped.
void U16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>(value >> 8 & 0xff));
}

void U32(std::string& out, uint32_t value) {
  U16(out, value & 0xffff);
  U16(out, value >> 16);
}

// The short header holds the code in the upper 10 bits and the length in the lower 6. A length
// field of 0x3f marks the long form, which is followed by a 32-bit length, so data of 63 bytes or
// more always gets it. For example, ShowFrame (code 1) with no data gives 0x0040, written as 40
// 00.
void Tag(std::string& out, uint16_t code, const std::string& data, bool longHeader) {
  if (longHeader || data.size() >= 0x3f) {
    U16(out, code << 6 | 0x3f);
    U32(out, static_cast<uint32_t>(data.size()));
  } else {
    U16(out, code << 6 | static_cast<uint32_t>(data.size()));
  }
  out += data;
}

}  // namespace

std::string MakeSwf(const SwfSpec& shape) {
  // Pixels times 20 gives twips: 200 pixels becomes 4000. Each coordinate must fit in the 16-bit
  // fields written below.
  const uint32_t xMax = static_cast<uint32_t>(shape.widthPixels * 20);
  const uint32_t yMax = static_cast<uint32_t>(shape.heightPixels * 20);
  BitWriter rect;
  // A 5-bit field size of 16, then four 16-bit coordinates: 69 bits in all, padded to 9 bytes.
  rect.Put(16, 5);
  for (uint32_t value : {0u, xMax, 0u, yMax}) rect.Put(value, 16);
  std::string body = rect.Bytes();
  // 8.8 fixed point: the default 12 << 8 is written as 00 0C.
  U16(body, shape.frameRate);
  U16(body, shape.frameCount);
  if (shape.background >= 0) {
    // The value is read as 0xRRGGBB and written red, green, blue.
    const auto rgb = static_cast<uint32_t>(shape.background);
    Tag(body, 9, std::string{static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8 & 0xff),
                             static_cast<char>(rgb & 0xff)}, shape.longTags);
  }
  // The number of ShowFrame tags may differ from the frame count in the header.
  const int frames = shape.showFrames < 0 ? shape.frameCount : shape.showFrames;
  for (int i = 0; i < frames; ++i) {
    Tag(body, 43, "f" + std::to_string(i) + std::string(1, '\0'), shape.longTags);  // FrameLabel
    Tag(body, 1, "", shape.longTags);
  }
  // The end tag always uses the short header, even when longTags is set.
  Tag(body, 0, "", false);

  std::string file(shape.compressed ? "CWS" : "FWS");
  file.push_back(10);
  // The length covers the 8 header bytes plus the uncompressed body, also for compressed files.
  U32(file, static_cast<uint32_t>(8 + body.size()));
  if (!shape.compressed) return file + body;
  // compressBound gives the worst-case size; compress then lowers packedSize to the bytes it
  // actually wrote.
  std::vector<Bytef> packed(compressBound(body.size()));
  uLongf packedSize = packed.size();
  if (compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(body.data()), body.size()) != Z_OK)
    throw std::runtime_error("compress failed");
  return file + std::string(reinterpret_cast<const char*>(packed.data()), packedSize);
}

}  // namespace moviecontroltest
