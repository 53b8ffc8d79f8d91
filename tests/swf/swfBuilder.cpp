/*
 * Builds SWF movie bytes in memory for tests. Each helper encodes one tag body (DefineShape,
 * PlaceObject2, DefineSprite, DefineEditText, DefineFont2, sound and export tags) and wraps it
 * with Tag. MakeSwf then lays those strings into frames after the header, optionally
 * zlib-compressed. Pixel arguments become twips by multiplying by 20, and bit-packed records go
 * through BitWriter. PushAll stands apart: it encodes one ActionPush for the action bytes of a
 * DoAction tag.
 */
#include "tests/swf/swfBuilder.h"

#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace moviecontroltest {

// Writes the low 16 bits little-endian and drops any higher bits, so 0x12345 writes 45 23.
void U16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>(value >> 8 & 0xff));
}

// Writes a 32-bit value little-endian as two 16-bit halves, low half first.
void U32(std::string& out, uint32_t value) {
  U16(out, value & 0xffff);
  U16(out, value >> 16);
}

// Builds one ActionPush (0x96) holding every item in order. An item starting with '#' is an
// integer of type 7 with four value bytes, so "#3" gives 07 03 00 00 00. Any other item is a
// type-0 string ending in a zero byte. An empty item reads its terminating '\0' as the first
// character and becomes an empty string push.
std::string PushAll(const std::vector<std::string>& items) {
  std::string body;
  for (const std::string& item : items) {
    if (item[0] == '#') {
      body += '\x07';
      // Negative numbers wrap to two's complement, so "#-4" is stored as FC FF FF FF.
      U32(body, static_cast<uint32_t>(std::stoi(item.substr(1))));
    } else {
      body += '\0' + item + '\0';
    }
  }
  std::string code = "\x96";
  // The record length covers the items only, not the code byte or the length field itself.
  U16(code, static_cast<uint32_t>(body.size()));
  return code + body;
}

namespace {

// A record header keeps the code in the top 10 bits and the length in the low 6. A length of 0x3f
// or more, or longHeader, switches to the 0x3f marker followed by a 32-bit length, because 0x3f
// itself signals the long form.
void PutTag(std::string& out, uint16_t code, const std::string& data, bool longHeader) {
  if (longHeader || data.size() >= 0x3f) {
    U16(out, code << 6 | 0x3f);
    U32(out, static_cast<uint32_t>(data.size()));
  } else {
    U16(out, code << 6 | static_cast<uint32_t>(data.size()));
  }
  out += data;
}

// A MATRIX with only a translation, in twips.
std::string Translation(int x, int y) {
  // HasScale and HasRotate are both off, then each translate value gets 20 bits, enough for
  // ±524287 twips.
  BitWriter bits;
  bits.Put(0, 1);
  bits.Put(0, 1);
  bits.Put(20, 5);
  bits.Put(static_cast<uint32_t>(x), 20);
  bits.Put(static_cast<uint32_t>(y), 20);
  return bits.Bytes();
}

}  // namespace

std::string Tag(uint16_t code, const std::string& body) {
  std::string out;
  PutTag(out, code, body, false);
  return out;
}

// Builds DefineShape (code 2) for one filled rectangle. Bounds are in twips, ordered xmin, xmax,
// ymin, ymax, with a single solid RGB fill, then a move to the top-left corner and four straight
// edges round the box.
std::string RectShape(uint16_t id, int left, int top, int right, int bottom, uint32_t rgb) {
  std::string body;
  U16(body, id);
  BitWriter bounds;
  bounds.Put(20, 5);
  for (int v : {left * 20, right * 20, top * 20, bottom * 20}) bounds.Put(static_cast<uint32_t>(v), 20);
  body += bounds.Bytes();
  body += '\x01';  // one fill style: solid
  body += '\x00';
  body.push_back(static_cast<char>(rgb >> 16));
  body.push_back(static_cast<char>(rgb >> 8 & 0xff));
  body.push_back(static_cast<char>(rgb & 0xff));
  body += '\x00';  // no line styles
  BitWriter records;
  records.Put(1, 4);  // fill bits
  records.Put(0, 4);  // line bits
  records.Put(0, 1);  // style change: move to, fill style 1
  // State flags in the order NewStyles, LineStyle, FillStyle1, FillStyle0, MoveTo; only FillStyle1
  // and MoveTo are set.
  records.Put(0b00101, 5);
  records.Put(20, 5);
  records.Put(static_cast<uint32_t>(left * 20), 20);
  records.Put(static_cast<uint32_t>(top * 20), 20);
  // The single fill bit selects fill style 1.
  records.Put(1, 1);
  const int dx = (right - left) * 20, dy = (bottom - top) * 20;
  // Goes right, down, left and up by the box's size so the outline closes where it began; a
  // 20-pixel square gives deltas of 400 twips.
  for (auto [vertical, delta] : {std::pair{false, dx}, {true, dy}, {false, -dx}, {true, -dy}}) {
    records.Put(1, 1);  // edge
    records.Put(1, 1);  // straight
    // The bit count is stored less two, so 14 means 16-bit deltas, which limits each side to 32767
    // twips, about 1638 pixels.
    records.Put(14, 4);  // 16 bits
    records.Put(0, 1);  // not general
    records.Put(vertical ? 1 : 0, 1);
    records.Put(static_cast<uint32_t>(delta), 16);
  }
  records.Put(0, 6);  // end of shape
  body += records.Bytes();
  return Tag(2, body);
}

// Builds PlaceObject2 (code 26) with HasCharacter and HasMatrix, plus HasClipDepth when clipDepth
// is non-zero; the object then masks depths up to clipDepth, and a zero clipDepth means no mask.
std::string Place(uint16_t id, uint16_t depth, int dx, int dy, uint16_t clipDepth) {
  std::string body;
  body.push_back(static_cast<char>(0x02 | 0x04 | (clipDepth ? 0x40 : 0)));
  U16(body, depth);
  U16(body, id);
  body += Translation(dx * 20, dy * 20);
  if (clipDepth) U16(body, clipDepth);
  return Tag(26, body);
}

std::string Move(uint16_t depth, int dx, int dy) {
  std::string body;
  // Move plus HasMatrix without HasCharacter changes only the matrix of whatever already sits at
  // depth.
  body.push_back(static_cast<char>(0x01 | 0x04));
  U16(body, depth);
  body += Translation(dx * 20, dy * 20);
  return Tag(26, body);
}

// RemoveObject2 (code 28) names only the depth.
std::string Remove(uint16_t depth) {
  std::string body;
  U16(body, depth);
  return Tag(28, body);
}

// Builds DefineSprite (code 39). The frame count is frames.size(), each inner list is laid down
// followed by ShowFrame, and End closes the clip's timeline.
std::string Sprite(uint16_t id, const std::vector<std::vector<std::string>>& frames) {
  std::string body;
  U16(body, id);
  U16(body, static_cast<uint32_t>(frames.size()));
  for (const auto& frame : frames) {
    for (const std::string& tag : frame) body += tag;
    PutTag(body, 1, "", false);
  }
  PutTag(body, 0, "", false);
  return Tag(39, body);
}

// Builds DefineEditText (code 37). Optional fields follow the two flag bytes and appear only when
// their flag is set: flags1 0x01 font id, 0x04 colour as RGBA from the top byte down, 0x02 max
// length, 0x80 initial text; flags2 0x80 font class name, 0x20 layout. The font height is written
// when either the font id or the font class is present.
std::string EditText(uint16_t id, const EditTextPlan& design) {
  std::string body;
  U16(body, id);
  BitWriter bounds;
  bounds.Put(20, 5);
  for (int v : {design.left * 20, design.right * 20, design.top * 20, design.bottom * 20}) bounds.Put(static_cast<uint32_t>(v), 20);
  body += bounds.Bytes();
  body.push_back(static_cast<char>(design.flags1));
  body.push_back(static_cast<char>(design.flags2));
  if (design.flags1 & 0x01) U16(body, design.fontId);
  if (design.flags2 & 0x80) body += design.fontClass + std::string(1, '\0');
  if ((design.flags1 & 0x01) || (design.flags2 & 0x80)) U16(body, design.height);
  if (design.flags1 & 0x04)
    for (int shift : {24, 16, 8, 0}) body.push_back(static_cast<char>(design.rgba >> shift & 0xff));
  if (design.flags1 & 0x02) U16(body, design.maxLength);
  if (design.flags2 & 0x20) {
    body.push_back(static_cast<char>(design.align));
    U16(body, design.leftMargin);
    U16(body, design.rightMargin);
    U16(body, design.indent);
    U16(body, static_cast<uint16_t>(design.leading));
  }
  // The variable name is always written; an empty name is a lone zero byte.
  body += design.variable + std::string(1, '\0');
  if (design.flags1 & 0x80) body += design.text + std::string(1, '\0');
  return Tag(37, body);
}

// Builds DefineFont2 (code 48) under the given name, with glyphs for 'a' to 'z' drawn as 400 by
// 600 boxes standing on the baseline and an empty glyph for space. Layout data follows: ascent
// 800, descent 224, leading 0, an advance of 512 per letter and 256 for space, empty bounds, and
// one kerning pair 'a','b' of -100.
std::string BoxFont(uint16_t id, const std::string& name, bool bold, bool italic) {
  std::vector<uint16_t> codes;
  for (char c = 'a'; c <= 'z'; ++c) codes.push_back(static_cast<uint16_t>(c));
  codes.push_back(' ');
  std::vector<std::string> glyphs;
  for (uint16_t code : codes) {
    BitWriter g;
    g.Put(1, 4);  // fill bits
    g.Put(0, 4);  // line bits
    if (code != ' ') {
      g.Put(0, 1);  // style change: move to (0, -600), fill style 1
      g.Put(0b00101, 5);
      g.Put(12, 5);
      g.Put(0, 12);
      g.Put(static_cast<uint32_t>(-600), 12);
      g.Put(1, 1);
      for (auto [vertical, delta] : {std::pair{false, 400}, {true, 600}, {false, -400}, {true, -600}}) {
        g.Put(0b11, 2);  // straight edge
        // The bit count is stored less two, so 10 means 12-bit deltas, enough for ±600.
        g.Put(10, 4);    // 12 bits
        g.Put(0, 1);
        g.Put(vertical ? 1 : 0, 1);
        g.Put(static_cast<uint32_t>(delta), 12);
      }
    }
    g.Put(0, 6);
    glyphs.push_back(g.Bytes());
  }
  std::string body;
  U16(body, id);
  body.push_back(static_cast<char>(0x80 | 0x04 | (italic ? 0x02 : 0) | (bold ? 0x01 : 0)));  // layout, wide codes
  body.push_back(0);
  body.push_back(static_cast<char>(name.size()));
  body += name;
  U16(body, static_cast<uint32_t>(codes.size()));
  // Offsets are 16-bit and measured from the start of the offset table, which holds one entry per
  // glyph plus the code-table offset; with 27 glyphs the first glyph starts at 2 × 28 = 56.
  uint32_t offset = static_cast<uint32_t>(2 * (codes.size() + 1));
  for (const std::string& glyph : glyphs) {
    U16(body, offset);
    offset += static_cast<uint32_t>(glyph.size());
  }
  U16(body, offset);  // the code table
  for (const std::string& glyph : glyphs) body += glyph;
  for (uint16_t code : codes) U16(body, code);
  U16(body, 800);
  U16(body, 224);
  U16(body, 0);
  for (uint16_t code : codes) U16(body, code == ' ' ? 256 : 512);
  // A RECT with a zero bit count fits in one byte, so each empty bound is a single zero byte.
  for (size_t i = 0; i < codes.size(); ++i) body.push_back(0);  // empty bounds
  // One kerning record follows: codes 'a' and 'b' in wide form, then the adjustment.
  U16(body, 1);
  U16(body, 'a');
  U16(body, 'b');
  U16(body, static_cast<uint16_t>(-100));
  return Tag(48, body);
}

// Builds DefineSound (code 14). The format byte is written as given, followed by sampleCount and
// the raw data appended unchanged.
std::string DefineSound(uint16_t id, uint8_t format, uint32_t sampleCount, const std::string& data) {
  std::string body;
  U16(body, id);
  body.push_back(static_cast<char>(format));
  U32(body, sampleCount);
  return Tag(14, body + data);
}

// Builds StartSound (code 15) with a SOUNDINFO whose flag byte announces each optional field. In
// and out points appear only when non-negative, a loop count only when non-zero, and an envelope
// only when non-empty, with its point count held in a single byte.
std::string StartSound(uint16_t id, const SoundInfoPlan& info) {
  std::string body;
  U16(body, id);
  const int flags = (info.stop ? 0x20 : 0) | (info.noMultiple ? 0x10 : 0) | (info.envelope.empty() ? 0 : 0x08) |
                    (info.loops ? 0x04 : 0) | (info.outPoint >= 0 ? 0x02 : 0) | (info.inPoint >= 0 ? 0x01 : 0);
  body.push_back(static_cast<char>(flags));
  if (info.inPoint >= 0) U32(body, static_cast<uint32_t>(info.inPoint));
  if (info.outPoint >= 0) U32(body, static_cast<uint32_t>(info.outPoint));
  if (info.loops) U16(body, static_cast<uint32_t>(info.loops));
  if (!info.envelope.empty()) {
    body.push_back(static_cast<char>(info.envelope.size()));
    for (const auto& [position, left, right] : info.envelope) {
      U32(body, position);
      U16(body, left);
      U16(body, right);
    }
  }
  return Tag(15, body);
}

// Builds SoundStreamHead2 (code 45). The playback byte takes the low nibble of format, the stream
// byte takes the whole format, and samples per block follow.
std::string StreamHead(uint8_t format, uint16_t samplesPerBlock) {
  std::string body;
  body.push_back(static_cast<char>(format & 0x0f));  // playback: the stream's rate, size and channels
  body.push_back(static_cast<char>(format));
  U16(body, samplesPerBlock);
  if (format >> 4 == 2) U16(body, 0);  // MP3: no latency seek
  return Tag(45, body);
}

std::string StreamBlock(const std::string& data) { return Tag(19, data); }

// Builds ExportAssets (code 56) with a count of 1, then one id and its zero-terminated name.
std::string ExportAsset(uint16_t id, const std::string& name) {
  std::string body;
  U16(body, 1);
  U16(body, id);
  body += name;
  body.push_back('\0');
  return Tag(56, body);
}

// Writes the stage rectangle in twips, the frame rate and count, and a SetBackgroundColor tag when
// background is non-negative, then the frames and End. A non-negative showFrames sets how many
// frames are written, which can differ from the count in the header. longTags forces long headers
// only on tags written here, not on tags built by the helpers or on End.
std::string MakeSwf(const MoviePlan& shape) {
  const uint32_t xMax = static_cast<uint32_t>(shape.widthPixels * 20);
  const uint32_t yMax = static_cast<uint32_t>(shape.heightPixels * 20);
  BitWriter rect;
  rect.Put(20, 5);
  for (uint32_t value : {0u, xMax, 0u, yMax}) rect.Put(value, 20);
  std::string body = rect.Bytes();
  U16(body, shape.frameRate);
  U16(body, shape.frameCount);
  if (shape.background >= 0) {
    const auto rgb = static_cast<uint32_t>(shape.background);
    PutTag(body, 9, std::string{static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8 & 0xff),
                             static_cast<char>(rgb & 0xff)}, shape.longTags);
  }
  const int frames = shape.showFrames < 0 ? shape.frameCount : shape.showFrames;
  for (int i = 0; i < frames; ++i) {
    // Each frame opens with a label "f" plus its zero-based index; frameTags keys are zero-based
    // too.
    PutTag(body, 43, "f" + std::to_string(i) + std::string(1, '\0'), shape.longTags);  // FrameLabel
    auto extra = shape.frameTags.find(i);
    if (extra != shape.frameTags.end())
      for (const std::string& tag : extra->second) body += tag;
    PutTag(body, 1, "", shape.longTags);
  }
  PutTag(body, 0, "", false);

  std::string file(shape.compressed ? "CWS" : "FWS");
  file.push_back(10);
  // The length field counts the 8-byte header plus the uncompressed body, even when the body is
  // then compressed.
  U32(file, static_cast<uint32_t>(8 + body.size()));
  if (!shape.compressed) return file + body;
  // compressBound gives a buffer large enough for any compressed result; a failed compress throws
  // instead of returning a partial movie.
  std::vector<Bytef> packed(compressBound(body.size()));
  uLongf packedSize = packed.size();
  if (compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(body.data()), body.size()) != Z_OK)
    throw std::runtime_error("compress failed");
  return file + std::string(reinterpret_cast<const char*>(packed.data()), packedSize);
}

}  // namespace moviecontroltest
