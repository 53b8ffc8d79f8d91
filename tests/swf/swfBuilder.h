// Small SWF files made for the tests: a stage, a frame rate, a background
// colour and a number of frames, plain or zlib-compressed, with whatever
// tags a test puts before each frame's end (shapes, placements).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace moviecontroltest {

// Bits written most significant first, as SWF packs its bit fields; the last
// byte is filled up with zeros.
class BitWriter {
 public:
  void Put(uint32_t value, unsigned count) {
    for (unsigned i = count; i-- > 0;) {
      current_ = static_cast<uint8_t>(current_ << 1 | ((value >> i) & 1u));
      if (++used_ == 8) Flush();
    }
  }
  std::string Bytes() {
    if (used_ != 0) {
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

// Little-endian integers, as SWF stores them.
void U16(std::string& out, uint32_t value);
void U32(std::string& out, uint32_t value);

struct MoviePlan {
  int widthPixels = 200;
  int heightPixels = 100;
  uint16_t frameRate = 12 << 8;  // 8.8
  uint16_t frameCount = 10;      // written in the header
  int showFrames = -1;           // ShowFrame tags; -1 means frameCount
  int64_t background = 0x336699; // -1 leaves out SetBackgroundColor
  bool compressed = false;
  bool longTags = false;         // write every tag with the long header
  // Whole tags (header included, as Tag makes them) written before the
  // ShowFrame of frame n (0-based).
  std::map<int, std::vector<std::string>> frameTags;
};

std::string MakeSwf(const MoviePlan& shape);

// The action Push of strings (a leading '#' marks an integer).
std::string PushAll(const std::vector<std::string>& items);

// One tag: header and body.
std::string Tag(uint16_t code, const std::string& body);
// DefineShape (1) `id`: a rectangle in pixels filled with 0xRRGGBB, no line.
std::string RectShape(uint16_t id, int left, int top, int right, int bottom, uint32_t rgb);
// PlaceObject2 of `id` at `depth`, moved by (dx, dy) pixels; clipDepth > 0 makes it a mask.
std::string Place(uint16_t id, uint16_t depth, int dx, int dy, uint16_t clipDepth = 0);
// PlaceObject2 that moves what is at `depth` to (dx, dy) pixels.
std::string Move(uint16_t depth, int dx, int dy);
std::string Remove(uint16_t depth);
// DefineEditText `id`; the flag bytes say which of the other fields are written.
struct EditTextPlan {
  int left = 0, top = 0, right = 100, bottom = 20;  // pixels
  uint8_t flags1 = 0, flags2 = 0;                   // as stored
  uint16_t fontId = 0, height = 400;                // height in twips
  std::string fontClass;
  uint32_t rgba = 0x000000ff;
  uint16_t maxLength = 0;
  uint8_t align = 0;
  uint16_t leftMargin = 0, rightMargin = 0, indent = 0;  // twips
  int16_t leading = 0;
  std::string variable, text;
};
std::string EditText(uint16_t id, const EditTextPlan& design);
// DefineFont2 `id` with layout: 'a' to 'z' are 400 x 600 boxes standing on
// the baseline, advancing 512 of 1024 units; ' ' advances 256 and draws
// nothing; ascent 800, descent 224; the pair "ab" kerns by -100.
std::string BoxFont(uint16_t id, const std::string& name, bool bold = false, bool italic = false);
// DefineSprite `id` whose frames hold the given tags (each ends with a ShowFrame).
std::string Sprite(uint16_t id, const std::vector<std::vector<std::string>>& frames);

// Sound tags. `format` is the byte DefineSound and the stream heads store:
// codec << 4 | rate << 2 | 16-bit << 1 | stereo.
struct SoundInfoPlan {
  bool stop = false, noMultiple = false;
  int64_t inPoint = -1, outPoint = -1;  // -1 leaves them out
  int loops = 0;                        // 0 leaves the count out
  std::vector<std::array<uint32_t, 3>> envelope;  // position, left, right
};
std::string DefineSound(uint16_t id, uint8_t format, uint32_t sampleCount, const std::string& data);
std::string StartSound(uint16_t id, const SoundInfoPlan& info = {});
std::string StreamHead(uint8_t format, uint16_t samplesPerBlock);  // SoundStreamHead2
std::string StreamBlock(const std::string& data);
std::string ExportAsset(uint16_t id, const std::string& name);

}  // namespace moviecontroltest
