/*
 * Decodes an SWF byte stream into a Document: the root timeline and sprite timelines as per-frame
 * placement ops and scripts, plus a dictionary of characters keyed by id. LoadDocument splits off
 * the header with ReadSwfBody and hands the tags to a Decoder, whose ReadTimeline sends each tag
 * to ReadControl, DefineSprite or Define. Define picks a per-kind reader that reads through a
 * Reader whose failure stays set. Most kinds charge Budget against the movie-wide edge count in
 * doc_.edges before AddCharacter stores them. Tag order matters: a JpegTables tag must come before
 * the DefineBits images that use it, and DefineButtonCxform and VideoFrame only change characters
 * already defined. The file also holds colour-transform arithmetic, label and export lookup, and
 * morph interpolation.
 */
#include "swf/swfDocument.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "swf/swfReader.h"

namespace swf {

// Composes two transforms so that applying the result equals applying this one and then `o`.
// Values are in 1/256 units, with 256 meaning unchanged. For example, this {mult 128, add 20} then
// o {mult 256, add 10} gives mult 128 and add 20*256/256+10 = 30, that is v/2+30.
ColorTransform ColorTransform::Then(const ColorTransform& o) const {
  ColorTransform r;
  for (int i = 0; i < 4; ++i) {
    r.mult[i] = mult[i] * o.mult[i] / 256;
    r.add[i] = add[i] * o.mult[i] / 256 + o.add[i];
  }
  return r;
}

// Each channel is v*mult/256+add, clamped to 0..255 before the cast to a byte. For example, v 200
// with mult 384 gives 300, which becomes 255.
Rgba ColorTransform::Apply(Rgba c) const {
  auto channel = [&](int i, uint8_t v) {
    const double out = v * mult[i] / 256 + add[i];
    return static_cast<uint8_t>(std::clamp(out, 0.0, 255.0));
  };
  return Rgba{channel(0, c.r), channel(1, c.g), channel(2, c.b), channel(3, c.a)};
}

bool ColorTransform::IsIdentity() const {
  for (int i = 0; i < 4; ++i)
    if (mult[i] != 256 || add[i] != 0) return false;
  return true;
}

namespace {

// Tag codes the decoder acts on. Any other code reaches Define's default case and is skipped. The
// list is not in numeric order.
enum Tag : uint16_t {
  kEnd = 0, kShowFrame = 1, kDefineShape = 2, kPlaceObject = 4, kRemoveObject = 5,
  kDefineBits = 6, kDefineButton = 7, kJpegTables = 8, kDefineFont = 10, kDefineText = 11,
  kDefineBitsLossless = 20, kDefineBitsJpeg2 = 21, kDefineShape2 = 22, kDefineButtonCxform = 23,
  kPlaceObject2 = 26, kRemoveObject2 = 28, kDefineShape3 = 32, kDefineText2 = 33,
  kDefineButton2 = 34, kDefineBitsJpeg3 = 35, kDefineBitsLossless2 = 36, kDefineEditText = 37,
  kDoAction = 12, kDefineSprite = 39, kFrameLabel = 43, kDefineMorphShape = 46, kDefineFont2 = 48,
  kExportAssets = 56, kDoInitAction = 59, kDefineVideoStream = 60, kVideoFrame = 61, kPlaceObject3 = 70,
  kDefineFont3 = 75, kDefineShape4 = 83, kDefineMorphShape2 = 84, kDefineBitsJpeg4 = 90,
};

// Lowers only A–Z and leaves every other byte as it is. This is the case folding used by FindLabel
// and Exported.
std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The root is read at nesting 0, so a DefineSprite in the root is decoded and its own timeline is
// read at nesting 1. There, ReadTimeline skips any further DefineSprite tags.
constexpr int kMaxSpriteNesting = 1;  // DefineSprite inside a sprite is not allowed

// Alpha is not read, so it keeps Rgba's default.
Rgba ReadRgb(Reader& r) {
  Rgba c;
  r.U8(c.r);
  r.U8(c.g);
  r.U8(c.b);
  return c;
}

Rgba ReadRgba(Reader& r) {
  Rgba c = ReadRgb(r);
  r.U8(c.a);
  return c;
}

// RECT: a 5-bit width n, then four signed n-bit values in the order xMin, xMax, yMin, yMax, then
// padding to the next byte.
SwfRect ReadRect(Reader& r) {
  SwfRect rect;
  const unsigned n = r.UB(5);
  rect.xMin = r.SB(n);
  rect.xMax = r.SB(n);
  rect.yMin = r.SB(n);
  rect.yMax = r.SB(n);
  r.AlignToByte();
  return rect;
}

// MATRIX: starts on a byte boundary. An optional scale pair (a, d) and an optional rotate/skew
// pair (b, c) are read as 16.16 fixed values; fields not present keep Matrix's defaults. The
// translation is always present, as whole units.
Matrix ReadMatrix(Reader& r) {
  Matrix m;
  r.AlignToByte();
  if (r.UB(1)) {
    const unsigned n = r.UB(5);
    m.a = r.SB(n) / 65536.0;
    m.d = r.SB(n) / 65536.0;
  }
  if (r.UB(1)) {
    const unsigned n = r.UB(5);
    m.b = r.SB(n) / 65536.0;
    m.c = r.SB(n) / 65536.0;
  }
  const unsigned n = r.UB(5);
  m.tx = r.SB(n);
  m.ty = r.SB(n);
  r.AlignToByte();
  return m;
}

// CXFORM: the add flag comes before the mult flag, then a 4-bit field width. Without alpha only
// three channels are read, so alpha keeps the defaults. Multipliers are stored raw, so 256 means a
// factor of 1, which is what IsIdentity tests for.
ColorTransform ReadColorTransform(Reader& r, bool withAlpha) {
  ColorTransform cx;
  r.AlignToByte();
  const bool hasAdd = r.UB(1), hasMult = r.UB(1);
  const unsigned n = r.UB(4);
  const int channels = withAlpha ? 4 : 3;
  if (hasMult)
    for (int i = 0; i < channels; ++i) cx.mult[i] = r.SB(n);
  if (hasAdd)
    for (int i = 0; i < channels; ++i) cx.add[i] = r.SB(n);
  r.AlignToByte();
  return cx;
}

// Signed 16.16 fixed point. For example, raw 0x00018000 gives 1.5.
double Fixed16(Reader& r) {
  uint32_t raw = 0;
  r.U32(raw);
  return static_cast<int32_t>(raw) / 65536.0;
}

// Signed 8.8 fixed point. For example, raw 384 (0x0180) gives 1.5.
double Fixed8(Reader& r) {
  int16_t raw = 0;
  r.S16(raw);
  return raw / 256.0;
}

// The raw bits are copied into a float. A NaN or an infinity becomes 0, so such values never reach
// the filter maths.
float Float32(Reader& r) {
  uint32_t raw = 0;
  r.U32(raw);
  float out;
  static_assert(sizeof out == sizeof raw);
  std::memcpy(&out, &raw, sizeof out);
  return std::isfinite(out) ? out : 0.0f;
}

// The head byte holds spread in its top 2 bits, interpolation in the next 2 and the stop count
// (0–15) in the low 4. For example, 0x52 gives spread 1, interpolation 1 and 2 stops.
Gradient ReadGradient(Reader& r, bool rgba, bool focal) {
  Gradient g;
  uint8_t head = 0;
  r.U8(head);
  g.spread = head >> 6;
  g.interpolation = head >> 4 & 3;
  const int count = head & 15;
  for (int i = 0; i < count; ++i) {
    GradientStop stop;
    r.U8(stop.ratio);
    stop.colour = rgba ? ReadRgba(r) : ReadRgb(r);
    g.stops.push_back(stop);
  }
  if (focal) g.focal = std::clamp(Fixed8(r), -1.0, 1.0);
  return g;
}

// For types 0x40–0x43: 0x40 is repeating and smooth, 0x41 is clipped and smooth, 0x42 is repeating
// and not smooth, and 0x43 is neither.
void SetBitmapFill(FillStyle& fill, uint8_t type) {
  fill.kind = FillKind::Bitmap;
  fill.repeat = type == 0x40 || type == 0x42;
  fill.smooth = type == 0x40 || type == 0x41;
}

// Colours carry alpha from shape version 3 on. Gradient fills store the focal point only for type
// 0x13.
FillStyle ReadFillStyle(Reader& r, int shapeVersion) {
  FillStyle fill;
  uint8_t type = 0;
  r.U8(type);
  const bool rgba = shapeVersion >= 3;
  switch (type) {
    case 0x00:
      fill.colour = rgba ? ReadRgba(r) : ReadRgb(r);
      break;
    case 0x10: case 0x12: case 0x13:
      fill.kind = type == 0x10 ? FillKind::Linear : type == 0x12 ? FillKind::Radial : FillKind::Focal;
      fill.matrix = ReadMatrix(r);
      fill.gradient = ReadGradient(r, rgba, type == 0x13);
      break;
    case 0x40: case 0x41: case 0x42: case 0x43:
      SetBitmapFill(fill, type);
      r.U16(fill.bitmapId);
      fill.matrix = ReadMatrix(r);
      break;
    default:
      fill.colour = Rgba{0, 0, 0, 0};  // unknown kind: drawn as nothing
      break;
  }
  return fill;
}

// Reads a style count. A byte of 0xff means a 16-bit count follows, but only from version 2 on; in
// version 1 it simply means 255.
uint16_t ReadCount(Reader& r, int shapeVersion) {
  uint8_t small = 0;
  r.U8(small);
  uint16_t count = small;
  if (small == 0xff && shapeVersion >= 2) r.U16(count);
  return count;
}

// LINESTYLE2 flags in bit order. Cap and join values above 2 are clamped to 2. Pixel hinting, the
// 5 reserved bits and the no-close bit are read and dropped. The 8.8 miter limit is present only
// for miter joins.
void ReadLineFlags(Reader& r, LineStyle& line, bool& hasFill) {
  line.startCap = static_cast<Cap>(std::min<uint32_t>(r.UB(2), 2));
  line.join = static_cast<Join>(std::min<uint32_t>(r.UB(2), 2));
  hasFill = r.UB(1);
  line.noHScale = r.UB(1);
  line.noVScale = r.UB(1);
  r.UB(1);  // pixel hinting
  r.UB(5);
  r.UB(1);  // no close
  line.endCap = static_cast<Cap>(std::min<uint32_t>(r.UB(2), 2));
  if (line.join == Join::Miter) line.miterLimit = Fixed8(r);
}

// Appends to the shape's lists rather than replacing them, which is what lets later new-style
// records in ReadRecords add styles. Each bound check counts both lists plus the new count before
// any style is read. The function returns false on a cut read as well.
bool ReadStyles(Reader& r, int version, Shape& shape) {
  const uint16_t fills = ReadCount(r, version);
  if (shape.fills.size() + shape.lines.size() + fills > kMaxStylesPerShape) return false;
  for (int i = 0; i < fills && !r.Failed(); ++i) shape.fills.push_back(ReadFillStyle(r, version));
  const uint16_t lines = ReadCount(r, version);
  if (shape.fills.size() + shape.lines.size() + lines > kMaxStylesPerShape) return false;
  for (int i = 0; i < lines && !r.Failed(); ++i) {
    LineStyle line;
    r.U16(line.width);
    if (version >= 4) {
      bool hasFill = false;
      ReadLineFlags(r, line, hasFill);
      if (hasFill) {
        line.hasFill = true;
        line.fill = ReadFillStyle(r, version);
      } else {
        line.fill.colour = ReadRgba(r);
      }
    } else {
      line.fill.colour = version >= 3 ? ReadRgba(r) : ReadRgb(r);
    }
    shape.lines.push_back(line);
  }
  return !r.Failed();
}

// Shape records into sub-paths. `fillBase`/`lineBase` turn the record's
// indices into indices of the whole shape's lists.
bool ReadRecords(Reader& r, int version, Shape& shape, bool withStyles) {
  // Style indices in the records are fillBits/lineBits wide and 1-based, with 0 meaning no style.
  // `index` maps i to base+i, which keeps the 1-based form over the whole shape's list. For
  // example, with 3 fills already present, a new-styles block of 2 gives base 3 and count 2: a
  // record index of 2 becomes 5, and 3 becomes 0.
  unsigned fillBits = r.UB(4), lineBits = r.UB(4);
  uint32_t fillBase = 0, lineBase = 0, layer = 0;
  const uint32_t fillLimit0 = static_cast<uint32_t>(shape.fills.size());
  const uint32_t lineLimit0 = static_cast<uint32_t>(shape.lines.size());
  // Without styles (glyph outlines), fill index 1 resolves to the single fill ReadGlyphs supplies,
  // and every line index resolves to 0.
  uint32_t fillCount = withStyles ? fillLimit0 : 1, lineCount = withStyles ? lineLimit0 : 0;
  // Positions are absolute: they start at 0, are set by move-to records and advance by each edge's
  // deltas.
  int32_t x = 0, y = 0;
  SubPath current;
  // flush clears only the edges. The current fill, line and layer carry over, so a style record
  // that changes one of them keeps the others.
  auto flush = [&] {
    if (!current.edges.empty()) shape.paths.push_back(current);
    current.edges.clear();
  };
  auto index = [](uint32_t i, uint32_t base, uint32_t count) { return i == 0 || i > count ? 0 : base + i; };
  for (;;) {
    if (r.Failed()) return false;
    const bool isEdge = r.UB(1);
    if (!isEdge) {
      const uint32_t flags = r.UB(5);
      // A non-edge record with all five flags clear is the end of the shape.
      if (flags == 0) break;  // end of shape
      flush();
      if (flags & 1) {
        const unsigned n = r.UB(5);
        // Move-to coordinates are absolute, not relative to the pen.
        x = r.SB(n);
        y = r.SB(n);
      }
      if (flags & 2) current.fill0 = index(r.UB(fillBits), fillBase, fillCount);
      if (flags & 4) current.fill1 = index(r.UB(fillBits), fillBase, fillCount);
      if (flags & 8) current.line = index(r.UB(lineBits), lineBase, lineCount);
      // A new-styles block needs a styled shape of version 2 or later. It appends the styles,
      // moves the index bases past the old lists, reads new index widths, resets the current
      // styles to none and starts a new layer for the sub-paths that follow.
      if (flags & 16) {
        if (!withStyles || version < 2) return false;
        r.AlignToByte();
        fillBase = static_cast<uint32_t>(shape.fills.size());
        lineBase = static_cast<uint32_t>(shape.lines.size());
        const size_t before = shape.fills.size(), linesBefore = shape.lines.size();
        if (!ReadStyles(r, version, shape)) return false;
        fillCount = static_cast<uint32_t>(shape.fills.size() - before);
        lineCount = static_cast<uint32_t>(shape.lines.size() - linesBefore);
        fillBits = r.UB(4);
        lineBits = r.UB(4);
        ++layer;
        current.fill0 = current.fill1 = current.line = 0;
      }
      current.layer = layer;
      continue;
    }
    const bool straight = r.UB(1);
    // The coordinate width is the 4-bit field plus 2, so it is 2 to 17 bits.
    const unsigned n = r.UB(4) + 2;
    Edge e{};
    e.x0 = x;
    e.y0 = y;
    // A straight edge has a general flag that is followed by both deltas. Otherwise a vertical
    // flag picks dy alone, or else dx alone.
    if (straight) {
      int32_t dx = 0, dy = 0;
      if (r.UB(1)) {
        dx = r.SB(n);
        dy = r.SB(n);
      } else if (r.UB(1)) {
        dy = r.SB(n);
      } else {
        dx = r.SB(n);
      }
      e.x1 = x + dx;
      e.y1 = y + dy;
      // Straight edges also store their midpoint as the control point, so every edge has the
      // layout of a quadratic curve and `curve` tells them apart.
      e.cx = (e.x0 + e.x1) / 2;
      e.cy = (e.y0 + e.y1) / 2;
      e.curve = false;
    } else {
      // The control point is relative to the start point, and the anchor is relative to the
      // control point.
      e.cx = x + r.SB(n);
      e.cy = y + r.SB(n);
      e.x1 = e.cx + r.SB(n);
      e.y1 = e.cy + r.SB(n);
      e.curve = true;
    }
    if (r.Failed()) return false;
    x = e.x1;
    y = e.y1;
    // edgeCount is kept on the shape, so the bound covers every call made for that shape,
    // including a morph's start and end readers.
    if (++shape.edgeCount > kMaxEdgesPerShape) return false;
    current.edges.push_back(e);
  }
  // The sub-path still open at the end record is kept.
  flush();
  return true;
}

bool ReadShapeWithStyles(Reader& r, int version, Shape& shape) {
  if (!ReadStyles(r, version, shape)) return false;
  return ReadRecords(r, version, shape, true);
}

// Joins the tables and the image into one buffer, then drops each EOI–SOI pair (FF D9 FF D8) where
// two pieces meet. If nothing has been written yet, an SOI is written in place of the pair. For
// example, an image that begins FF D9 FF D8 FF D8 gives FF D8 FF D8, and the check at the end
// trims that to a single SOI. A pair in the last four bytes is left as it is.
std::string JoinJpeg(std::string_view tables, std::string_view image) {
  // Streams may come as several SOI..EOI pieces; one stream is what decoders take.
  std::string all;
  all.reserve(tables.size() + image.size());
  all.append(tables);
  all.append(image);
  std::string out;
  out.reserve(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    if (i + 3 < all.size() && static_cast<uint8_t>(all[i]) == 0xff && static_cast<uint8_t>(all[i + 1]) == 0xd9 &&
        static_cast<uint8_t>(all[i + 2]) == 0xff && static_cast<uint8_t>(all[i + 3]) == 0xd8) {
      i += 3;
      if (out.empty()) out.append("\xff\xd8");
      continue;
    }
    out.push_back(all[i]);
  }
  // A stream with a leading SOI twice (tables then image) keeps one.
  if (out.size() >= 4 && out.compare(0, 4, "\xff\xd8\xff\xd8") == 0) out.erase(0, 2);
  return out;
}

// Walks the tag stream into `doc_`. It keeps only the latest JpegTables data as a view, which
// DefineBits uses.
class Decoder {
 public:
  explicit Decoder(Document& doc) : doc_(doc) {}

  // Collects the ops and scripts of the frame being built until ShowFrame pushes them as one
  // frame. doc_.ops counts frames and control ops together across the root and every sprite.
  void ReadTimeline(Reader& r, Timeline& timeline, int nesting) {
    std::vector<FrameOp> frame;
    FrameScripts scripts;
    uint16_t code = 0;
    std::string_view data;
    while (r.Tag(code, data) && code != kEnd) {
      if (code == kShowFrame) {
        // Reaching the bound leaves the loop, so no later tag of this timeline is read,
        // definitions included.
        if (++doc_.ops > kMaxOpsPerMovie) break;  // frames beyond the bound are not kept
        timeline.frames.push_back(std::move(frame));
        timeline.scripts.push_back(std::move(scripts));
        frame.clear();
        scripts = FrameScripts{};
        continue;
      }
      Reader tag(data);
      switch (code) {
        case kDoAction:
          // The whole tag body is kept as the action code.
          scripts.actions.push_back(data);
          break;
        case kDoInitAction: {
          InitAction init;
          if (tag.U16(init.spriteId)) {
            init.code = tag.Rest();
            scripts.init.push_back(init);
          }
          break;
        }
        case kFrameLabel:
          // The label takes the index of the frame being built, so it names the frame that the
          // next ShowFrame closes.
          timeline.labels.push_back(FrameLabel{tag.String(), static_cast<int>(timeline.frames.size())});
          break;
        case kExportAssets:
          ExportAssets(tag);
          break;
        case kPlaceObject: case kPlaceObject2: case kPlaceObject3:
        case kRemoveObject: case kRemoveObject2:
          // Control ops past the bound are dropped, and only ops that read without failure count.
          if (doc_.ops < kMaxOpsPerMovie) {
            FrameOp op;
            if (ReadControl(tag, code, op)) {
              frame.push_back(std::move(op));
              ++doc_.ops;
            }
          }
          break;
        case kDefineSprite:
          if (nesting < kMaxSpriteNesting) DefineSprite(tag, nesting);
          break;
        default:
          Define(tag, code);
          break;
      }
    }
    // A timeline that never shows a frame still plays the one its tags make.
    if (timeline.frames.empty() && (!frame.empty() || !scripts.actions.empty() || !scripts.init.empty())) {
      // This happens only when no ShowFrame was seen. In a timeline that shows at least one frame,
      // any tags after the last ShowFrame are dropped.
      timeline.frames.push_back(std::move(frame));
      timeline.scripts.push_back(std::move(scripts));
    }
  }

 private:
  bool ReadControl(Reader& r, uint16_t code, FrameOp& op) {
    PlaceOp& p = op.place;
    // RemoveObject carries a character id that is read and ignored; only the depth matters.
    if (code == kRemoveObject) {
      uint16_t id = 0;
      r.U16(id);
      r.U16(p.depth);
      op.remove = true;
      return !r.Failed();
    }
    if (code == kRemoveObject2) {
      r.U16(p.depth);
      op.remove = true;
      return !r.Failed();
    }
    // PlaceObject always has a character and a matrix. A colour transform without alpha follows
    // only if bytes remain.
    if (code == kPlaceObject) {
      r.U16(p.characterId);
      r.U16(p.depth);
      p.hasCharacter = p.hasMatrix = true;
      p.matrix = ReadMatrix(r);
      if (r.Remaining() > 0) {
        p.hasColor = true;
        p.color = ReadColorTransform(r, false);
      }
      return !r.Failed();
    }
    // For PlaceObject2/3 the flag bits are: 0x01 move, 0x02 character, 0x04 matrix, 0x08 colour,
    // 0x10 ratio, 0x20 name, 0x40 clip depth, 0x80 clip actions. PlaceObject3 adds a second flags
    // byte.
    uint8_t flags = 0, flags2 = 0;
    r.U8(flags);
    if (code == kPlaceObject3) r.U8(flags2);
    r.U16(p.depth);
    // The class name is read only to step past it and is not kept.
    if (code == kPlaceObject3 && ((flags2 & 0x08) || ((flags2 & 0x10) && (flags & 0x02)))) r.String();
    p.move = flags & 0x01;
    if ((p.hasCharacter = flags & 0x02)) r.U16(p.characterId);
    if ((p.hasMatrix = flags & 0x04)) p.matrix = ReadMatrix(r);
    if ((p.hasColor = flags & 0x08)) p.color = ReadColorTransform(r, true);
    if ((p.hasRatio = flags & 0x10)) r.U16(p.ratio);
    if ((p.hasName = flags & 0x20)) p.name = r.String();
    if ((p.hasClip = flags & 0x40)) r.U16(p.clipDepth);
    // A failure in these core fields rejects the placement. The PlaceObject3 extras and the clip
    // actions after them fail softly.
    if (r.Failed()) return false;
    if (code == kPlaceObject3) {
      // If the filter list fails, reading stops there: blend, cache, visibility, background and
      // clip actions are not read. The placement is kept, with the filters read so far.
      if (flags2 & 0x01) {
        p.hasFilters = true;
        if (!ReadFilters(r, p.filters)) return true;  // the placement itself stands
      }
      if (flags2 & 0x02) {
        p.hasBlend = true;
        p.blend = ReadBlendMode(r);
      }
      if (flags2 & 0x04) {
        uint8_t cache = 1;  // some writers leave the byte out: the flag alone turns caching on
        p.hasCache = true;
        // A missing byte also turns caching on. Only a byte that is present and zero turns it off.
        p.cacheAsBitmap = !r.U8(cache) || cache != 0;
      }
      if (flags2 & 0x20) {
        uint8_t visible = 1;
        if (r.U8(visible)) {
          p.hasVisible = true;
          p.visible = visible != 0;
        }
      }
      if (flags2 & 0x40) {
        p.background = ReadRgba(r);
        // Failure stays set on the reader, so any earlier soft failure also leaves the background
        // unset.
        p.hasBackground = !r.Failed();
      }
    }
    if (flags & 0x80) ReadClipActions(r, p.clipActions);  // the placement stands without them
    return true;
  }

  // The flags byte ending shadows, glows and bevels; `passBits` wide passes.
  static void ReadFilterFlags(Reader& r, Filter& f, int passBits) {
    // Bit 0x80 is inner, 0x40 is knockout, and a clear 0x20 hides the object. 0x10 is on-top only
    // when the pass field is 4 bits wide. The low passBits bits give the pass count. For example,
    // 0xA3 with 5-bit passes gives inner, no knockout, the object shown and 3 passes.
    uint8_t flags = 0;
    r.U8(flags);
    f.inner = flags & 0x80;
    f.knockout = flags & 0x40;
    f.hideObject = !(flags & 0x20);
    f.onTop = passBits == 4 && (flags & 0x10);
    f.passes = flags & ((1 << passBits) - 1);
  }

  // Numbers past the last mode are drawn as normal.
  static BlendMode ReadBlendMode(Reader& r) {
    // Zero also maps to Normal. The accepted range depends on BlendMode's values running from 1 up
    // to HardLight.
    uint8_t mode = 0;
    r.U8(mode);
    return mode >= 1 && mode <= static_cast<uint8_t>(BlendMode::HardLight) ? static_cast<BlendMode>(mode)
                                                                          : BlendMode::Normal;
  }

  // CLIPACTIONS: reserved, all events, then records up to a zero event mask.
  // Event masks are 16 bits up to SWF 5, 32 after.
  void ReadClipActions(Reader& r, std::vector<ClipAction>& out) {
    // The 2 reserved bytes are skipped, and the all-events mask is read and ignored. Each record's
    // size counts its code bytes plus the key byte of a key-press event. A record whose code is
    // cut short is dropped and ends the list.
    const bool wide = doc_.header.version >= 6;
    auto events = [&](uint32_t& mask) {
      if (wide) return r.U32(mask);
      uint16_t narrow = 0;
      const bool ok = r.U16(narrow);
      mask = narrow;
      return ok;
    };
    uint32_t mask = 0;
    r.Skip(2);
    events(mask);
    while (!r.Failed()) {
      ClipAction action;
      uint32_t size = 0;
      if (!events(action.events) || action.events == 0 || !r.U32(size)) return;
      if (action.events & kEventKeyPress) {
        if (!r.U8(action.key) || size == 0) return;
        --size;
      }
      action.code = r.Bytes(size);
      if (action.code.size() < size) return;
      out.push_back(action);
    }
  }

  void ExportAssets(Reader& r) {
    // A later export of the same name overwrites the earlier id.
    ReadNamedIds(r, [&](std::string name, uint16_t id) { doc_.exports[std::move(name)] = id; });
  }

  // Returns false on an unknown kind or a cut read; the filters already read stay in `out`.
  static bool ReadFilters(Reader& r, std::vector<Filter>& out) {
    uint8_t count = 0;
    r.U8(count);
    for (int i = 0; i < count && !r.Failed(); ++i) {
      Filter f;
      uint8_t kind = 0;
      r.U8(kind);
      // The raw byte is cast without a check; the switch's default rejects any number that has no
      // case.
      f.kind = static_cast<FilterKind>(kind);
      switch (f.kind) {
        case FilterKind::DropShadow: case FilterKind::Glow:
          f.colour = ReadRgba(r);
          f.blurX = Fixed16(r);
          f.blurY = Fixed16(r);
          if (f.kind == FilterKind::DropShadow) {
            f.angle = Fixed16(r);
            f.distance = Fixed16(r);
          }
          f.strength = Fixed8(r);
          ReadFilterFlags(r, f, 5);
          break;
        case FilterKind::Blur: {
          f.blurX = Fixed16(r);
          f.blurY = Fixed16(r);
          uint8_t passes = 0;
          r.U8(passes);
          // The passes sit in the top 5 bits, so 0x08 gives 1 pass.
          f.passes = passes >> 3;
          break;
        }
        case FilterKind::Bevel: case FilterKind::GradientGlow: case FilterKind::GradientBevel:
          if (f.kind == FilterKind::Bevel) {
            f.colour = ReadRgba(r);
            f.highlight = ReadRgba(r);
          } else {
            // Gradient filters store all the colours first, then all the ratios.
            uint8_t colours = 0;
            r.U8(colours);
            f.gradient.resize(colours);
            for (GradientStop& stop : f.gradient) stop.colour = ReadRgba(r);
            for (GradientStop& stop : f.gradient) r.U8(stop.ratio);
          }
          f.blurX = Fixed16(r);
          f.blurY = Fixed16(r);
          f.angle = Fixed16(r);
          f.distance = Fixed16(r);
          f.strength = Fixed8(r);
          ReadFilterFlags(r, f, 4);
          break;
        case FilterKind::Convolution: {
          uint8_t columns = 0, rows = 0, flags = 0;
          r.U8(columns);
          r.U8(rows);
          f.columns = columns;
          f.rows = rows;
          f.divisor = Float32(r);
          f.bias = Float32(r);
          // The kernel size is checked against the bytes left before the resize. Up to 255×255
          // floats could be declared, so this keeps a short tag from making a large vector.
          if (r.Remaining() < 4u * columns * rows) return false;
          f.kernel.resize(static_cast<size_t>(columns) * rows);
          for (float& v : f.kernel) v = Float32(r);
          f.colour = ReadRgba(r);
          r.U8(flags);
          f.clamp = flags & 0x02;
          f.preserveAlpha = flags & 0x01;
          break;
        }
        case FilterKind::ColourMatrix:
          for (float& v : f.matrix) v = Float32(r);
          break;
        default:
          return false;
      }
      out.push_back(std::move(f));
    }
    return !r.Failed();
  }

  // A decoded character under its id; a later definition of the id replaces it.
  template <class Part>
  void AddCharacter(uint16_t id, CharacterKind kind, std::unique_ptr<Part> Character::*slot,
                    std::unique_ptr<Part> part) {
    // The member pointer `slot` chooses which of Character's parts receives `part`, and the others
    // stay empty. ButtonColor and VideoFrame later find their target by testing these parts.
    Character ch;
    ch.kind = kind;
    ch.*slot = std::move(part);
    doc_.dictionary[id] = std::move(ch);
  }

  // The sprite's tags are the rest of this tag's body, read by the same ReadTimeline. They share
  // doc_'s op and edge counters with the root. The sprite is added even when its timeline reads
  // nothing.
  void DefineSprite(Reader& r, int nesting) {
    uint16_t id = 0, frames = 0;
    r.U16(id);
    r.U16(frames);
    if (r.Failed()) return;
    auto sprite = std::make_unique<Timeline>();
    Reader inner(r.Rest());
    ReadTimeline(inner, *sprite, nesting + 1);
    AddCharacter(id, CharacterKind::Sprite, &Character::sprite, std::move(sprite));
  }

  void Define(Reader& r, uint16_t code) {
    switch (code) {
      case kDefineShape: return DefineShape(r, 1);
      case kDefineShape2: return DefineShape(r, 2);
      case kDefineShape3: return DefineShape(r, 3);
      case kDefineShape4: return DefineShape(r, 4);
      case kDefineMorphShape: return DefineMorph(r, 1);
      case kDefineMorphShape2: return DefineMorph(r, 2);
      // Only the latest JpegTables tag is kept, and it serves every DefineBits that follows it.
      case kJpegTables: tables_ = r.Rest(); return;
      case kDefineBits: case kDefineBitsJpeg2: case kDefineBitsJpeg3: case kDefineBitsJpeg4:
        return DefineJpeg(r, code);
      case kDefineBitsLossless: case kDefineBitsLossless2: return DefineLossless(r, code == kDefineBitsLossless2);
      case kDefineFont: return DefineFont1(r);
      case kDefineFont2: case kDefineFont3: return DefineFont23(r, code == kDefineFont3);
      case kDefineText: case kDefineText2: return DefineText(r, code == kDefineText2);
      case kDefineButton: case kDefineButton2: return DefineButton(r, code == kDefineButton2);
      case kDefineButtonCxform: return ButtonColor(r);
      case kDefineEditText: return DefineEditText(r);
      case kDefineVideoStream: return DefineVideoStream(r);
      case kVideoFrame: return VideoFrame(r);
      default: return;
    }
  }

  // Version 4 adds edge bounds, which are dropped, and a flags byte whose 0x04 bit chooses
  // non-zero winding. A read failure before the styles drops the shape. If Budget refuses the
  // cost, the whole shape is dropped.
  void DefineShape(Reader& r, int version) {
    uint16_t id = 0;
    r.U16(id);
    auto shape = std::make_unique<Shape>();
    shape->bounds = ReadRect(r);
    if (version >= 4) {
      ReadRect(r);
      uint8_t flags = 0;
      r.U8(flags);
      shape->nonZero = flags & 0x04;
    }
    if (r.Failed()) return;
    ReadShapeWithStyles(r, version, *shape);  // a cut shape keeps the edges read so far
    if (!Budget(ShapeCost(*shape))) return;
    AddCharacter(id, CharacterKind::Shape, &Character::shape, std::move(shape));
  }

  // Returns the start style and writes the end style through `end`. Gradient stops alternate
  // start, end, start, end. A bitmap fill shares one id between both ends.
  static FillStyle ReadMorphFill(Reader& r, FillStyle& end) {
    FillStyle start;
    uint8_t type = 0;
    r.U8(type);
    switch (type) {
      case 0x00:
        start.colour = ReadRgba(r);
        end.colour = ReadRgba(r);
        break;
      case 0x10: case 0x12: case 0x13: {
        start.kind = end.kind = type == 0x10 ? FillKind::Linear : type == 0x12 ? FillKind::Radial : FillKind::Focal;
        start.matrix = ReadMatrix(r);
        end.matrix = ReadMatrix(r);
        uint8_t head = 0;
        r.U8(head);
        start.gradient.spread = end.gradient.spread = head >> 6;
        start.gradient.interpolation = end.gradient.interpolation = head >> 4 & 3;
        for (int i = 0; i < (head & 15); ++i) {
          GradientStop a, b;
          r.U8(a.ratio);
          a.colour = ReadRgba(r);
          r.U8(b.ratio);
          b.colour = ReadRgba(r);
          start.gradient.stops.push_back(a);
          end.gradient.stops.push_back(b);
        }
        if (type == 0x13) {
          start.gradient.focal = std::clamp(Fixed8(r), -1.0, 1.0);
          end.gradient.focal = std::clamp(Fixed8(r), -1.0, 1.0);
        }
        break;
      }
      case 0x40: case 0x41: case 0x42: case 0x43:
        SetBitmapFill(start, type);
        SetBitmapFill(end, type);
        r.U16(start.bitmapId);
        end.bitmapId = start.bitmapId;
        start.matrix = ReadMatrix(r);
        end.matrix = ReadMatrix(r);
        break;
      default:
        start.colour = end.colour = Rgba{0, 0, 0, 0};
        break;
    }
    return start;
  }

  // The offset to the end edges is counted from just after the offset field. The start edges are
  // the bytes from the end of the styles up to that point, and the end edges are everything after
  // it.
  void DefineMorph(Reader& r, int version) {
    uint16_t id = 0;
    r.U16(id);
    auto morph = std::make_unique<MorphShape>();
    morph->start.bounds = ReadRect(r);
    morph->end.bounds = ReadRect(r);
    // The version 2 edge bounds and flags byte are read and dropped.
    if (version == 2) {
      ReadRect(r);
      ReadRect(r);
      uint8_t flags = 0;
      r.U8(flags);
    }
    uint32_t offset = 0;
    r.U32(offset);
    const size_t endEdgesAt = r.Pos() + offset;
    // Read as version 2, so 0xff always means a 16-bit count follows.
    const uint16_t fills = ReadCount(r, 2);
    for (int i = 0; i < fills && !r.Failed(); ++i) {
      FillStyle end;
      morph->start.fills.push_back(ReadMorphFill(r, end));
      morph->end.fills.push_back(end);
    }
    const uint16_t lines = ReadCount(r, 2);
    for (int i = 0; i < lines && !r.Failed(); ++i) {
      LineStyle a, b;
      r.U16(a.width);
      r.U16(b.width);
      if (version == 2) {
        bool hasFill = false;
        ReadLineFlags(r, a, hasFill);
        // The end style takes its caps, join and miter limit from the start style.
        b.startCap = a.startCap;
        b.endCap = a.endCap;
        b.join = a.join;
        b.miterLimit = a.miterLimit;
        if (hasFill) {
          a.hasFill = b.hasFill = true;
          a.fill = ReadMorphFill(r, b.fill);
        } else {
          a.fill.colour = ReadRgba(r);
          b.fill.colour = ReadRgba(r);
        }
      } else {
        a.fill.colour = ReadRgba(r);
        b.fill.colour = ReadRgba(r);
      }
      morph->start.lines.push_back(a);
      morph->end.lines.push_back(b);
    }
    if (r.Failed()) return;
    // The start edges carry the styles; the end edges only positions.
    const std::string_view all = r.Rest();
    const size_t startPos = r.Pos();
    // If the offset points back into the styles, no morph is added.
    if (endEdgesAt < startPos) return;
    const size_t startLength = std::min(endEdgesAt - startPos, all.size());
    Reader startEdges(all.substr(0, startLength));
    ReadRecords(startEdges, 3, morph->start, true);
    Shape endEdges;
    // The end edges are read into a scratch shape with style lists of the same size, so their
    // style indices resolve. Only its paths are kept. Its edges are charged through
    // endEdges.edgeCount, because that is the shape they were counted on.
    endEdges.fills.resize(morph->start.fills.size());
    endEdges.lines.resize(morph->start.lines.size());
    Reader endReader(all.substr(startLength));
    ReadRecords(endReader, 3, endEdges, true);
    morph->end.paths = std::move(endEdges.paths);
    if (!Budget(ShapeCost(morph->start) + ShapeCost(morph->end) + endEdges.edgeCount)) return;
    AddCharacter(id, CharacterKind::Morph, &Character::morph, std::move(morph));
  }

  void DefineJpeg(Reader& r, uint16_t code) {
    uint16_t id = 0;
    r.U16(id);
    uint32_t alphaAt = 0;
    // DefineBitsJpeg3/4 carry the alpha data's offset, and version 4 adds 2 bytes that are
    // skipped.
    if (code == kDefineBitsJpeg3 || code == kDefineBitsJpeg4) r.U32(alphaAt);
    if (code == kDefineBitsJpeg4) r.Skip(2);
    if (r.Failed()) return;
    auto bitmap = std::make_unique<BitmapData>();
    std::string_view image = r.Rest();
    if (code == kDefineBitsJpeg3 || code == kDefineBitsJpeg4) {
      // If the alpha offset lies past the data, no bitmap is added. Otherwise the bytes after the
      // offset are the alpha data, and the bytes before it are the JPEG.
      if (alphaAt > image.size()) return;
      bitmap->alpha = image.substr(alphaAt);
      image = image.substr(0, alphaAt);
    }
    // Only DefineBits is given the shared tables; the other kinds are joined from their own data
    // alone.
    bitmap->joined = JoinJpeg(code == kDefineBits ? tables_ : std::string_view(), image);
    bitmap->jpeg = bitmap->joined;
    AddCharacter(id, CharacterKind::Bitmap, &Character::bitmap, std::move(bitmap));
  }

  void DefineLossless(Reader& r, bool withAlpha) {
    uint16_t id = 0;
    auto bitmap = std::make_unique<BitmapData>();
    r.U16(id);
    r.U8(bitmap->format);
    r.U16(bitmap->width);
    r.U16(bitmap->height);
    // Format 3 stores the colour-table size minus one, so 255 means 256 entries. No Budget is
    // charged for bitmaps.
    if (bitmap->format == 3) {
      uint8_t size = 0;
      r.U8(size);
      bitmap->tableSize = static_cast<uint16_t>(size + 1);
    }
    if (r.Failed()) return;
    bitmap->withAlpha = withAlpha;
    bitmap->lossless = r.Rest();
    AddCharacter(id, CharacterKind::Bitmap, &Character::bitmap, std::move(bitmap));
  }

  void DefineFont1(Reader& r) {
    uint16_t id = 0, first = 0;
    r.U16(id);
    // The table view is taken before `first` is read, so every offset counts from the start of the
    // offset table. The first offset also marks where the offsets end, so first/2 is the glyph
    // count: for example, 6 gives 3 glyphs.
    const std::string_view table = r.Rest();
    r.U16(first);
    if (r.Failed() || first < 2) return;
    auto font = std::make_unique<Font>();
    const size_t count = first / 2;
    std::vector<uint32_t> offsets;
    Reader offs(table);
    for (size_t i = 0; i < count; ++i) {
      uint16_t o = 0;
      if (!offs.U16(o)) break;
      offsets.push_back(o);
    }
    ReadGlyphs(table, offsets, table.size(), *font);
    if (!Budget(FontEdges(*font))) return;
    AddCharacter(id, CharacterKind::Font, &Character::font, std::move(font));
  }

  static void ReadGlyphs(std::string_view table, const std::vector<uint32_t>& offsets, size_t end, Font& font) {
    for (size_t i = 0; i < offsets.size(); ++i) {
      Shape glyph;
      glyph.fills.push_back(FillStyle{});  // the text colour
      const size_t from = offsets[i];
      // Each glyph runs from its offset to the next one (or to `end`), clamped to the table. An
      // empty or backward range still pushes an empty glyph, so glyph numbers keep their places.
      const size_t to = std::min<size_t>(i + 1 < offsets.size() ? offsets[i + 1] : end, table.size());
      if (from < to) {
        Reader g(table.substr(from, to - from));
        // Version 1 without styles, so a new-styles record makes ReadRecords stop, and the glyph
        // keeps the edges read so far.
        ReadRecords(g, 1, glyph, false);
      }
      font.glyphs.push_back(std::move(glyph));
    }
  }

  void DefineFont23(Reader& r, bool font3) {
    uint16_t id = 0, glyphs = 0;
    uint8_t flags = 0, language = 0, nameLength = 0;
    r.U16(id);
    r.U8(flags);
    r.U8(language);
    r.U8(nameLength);
    std::string_view name = r.Bytes(nameLength);
    r.U16(glyphs);
    if (r.Failed()) return;
    // Flag bits: 0x08 wide offsets, 0x04 wide codes, 0x80 layout, 0x01 bold, 0x02 italic.
    const bool wide = flags & 0x08;
    const std::string_view table = r.Rest();
    // Offsets are 32 bits wide in a font with wide offsets, 16 otherwise.
    const auto offset = [&] { return r.Sized(wide ? 4 : 2); };
    std::vector<uint32_t> offsets;
    for (int i = 0; i < glyphs; ++i) {
      const uint32_t o = offset();
      // A cut offset table drops the whole font.
      if (r.Failed()) return;
      offsets.push_back(o);
    }
    const uint32_t codeTable = offset();
    auto font = std::make_unique<Font>();
    // Only DefineFont3 sets this scale; the other fonts keep Font's default.
    if (font3) font->emScale = 1.0 / 20480;
    while (!name.empty() && name.back() == '\0') name.remove_suffix(1);
    font->name = name;
    font->bold = flags & 0x01;
    font->italic = flags & 0x02;
    // The last glyph ends at the code table, clamped to the table. If the code-table offset lies
    // past the table, the font keeps its glyphs without codes or layout.
    ReadGlyphs(table, offsets, std::min<size_t>(codeTable, table.size()), *font);
    if (codeTable <= table.size()) {
      Reader layout(table.substr(codeTable));
      ReadFontLayout(layout, flags, glyphs, *font);
    }
    if (!Budget(FontEdges(*font))) return;
    AddCharacter(id, CharacterKind::Font, &Character::font, std::move(font));
  }

  // The code table, then, with the layout flag, ascent, descent, leading,
  // advances, bounds and kerning. A cut table keeps what was read before it.
  static void ReadFontLayout(Reader& r, uint8_t flags, uint16_t glyphs, Font& font) {
    // Codes are 2 bytes wide with flag 0x04, otherwise 1.
    const auto code = [&, bytes = flags & 0x04 ? 2 : 1] { return static_cast<uint16_t>(r.Sized(bytes)); };
    for (uint16_t i = 0; i < glyphs && !r.Failed(); ++i) font.codes.push_back(code());
    // A code table cut short is discarded, leaving no codes at all.
    if (r.Failed()) font.codes.clear();
    if (!(flags & 0x80) || r.Failed()) return;
    uint16_t ascent = 0, descent = 0;
    int16_t leading = 0;
    r.U16(ascent);
    r.U16(descent);
    r.S16(leading);
    std::vector<int16_t> advances(glyphs);
    for (int16_t& a : advances) r.S16(a);
    // Ascent, descent, leading and advances are applied only if all of them read. The glyph bounds
    // after them are read and dropped.
    if (r.Failed()) return;
    font.hasLayout = true;
    font.ascent = ascent;
    font.descent = descent;
    font.leading = leading;
    font.advances = std::move(advances);
    for (uint16_t i = 0; i < glyphs && !r.Failed(); ++i) ReadRect(r);
    uint16_t pairs = 0;
    r.U16(pairs);
    for (uint16_t i = 0; i < pairs && !r.Failed(); ++i) {
      KerningPair k;
      k.left = code();
      k.right = code();
      r.S16(k.adjustment);
      if (!r.Failed()) font.kerning.push_back(k);
    }
    // Sorted by left code, then by right code.
    std::sort(font.kerning.begin(), font.kerning.end(), [](const KerningPair& a, const KerningPair& b) {
      return a.left != b.left ? a.left < b.left : a.right < b.right;
    });
  }

  void DefineText(Reader& r, bool rgba) {
    uint16_t id = 0;
    r.U16(id);
    ReadRect(r);
    auto text = std::make_unique<Text>();
    text->matrix = ReadMatrix(r);
    uint8_t glyphBits = 0, advanceBits = 0;
    r.U8(glyphBits);
    r.U8(advanceBits);
    // A width above 32 bits rejects the text.
    if (glyphBits > 32 || advanceBits > 32) return;
    uint16_t font = 0;
    Rgba colour;
    // Font, colour, position and height carry over from record to record; each record changes only
    // what its flags give.
    double x = 0, y = 0, height = 0;
    while (!r.Failed()) {
      uint8_t flags = 0;
      // A zero flags byte ends the records. Bits: 0x08 font and height, 0x04 colour, 0x01 x, 0x02
      // y.
      if (!r.U8(flags) || flags == 0) break;
      if (flags & 0x08) r.U16(font);
      if (flags & 0x04) colour = rgba ? ReadRgba(r) : ReadRgb(r);
      int16_t offset = 0;
      if (flags & 0x01) {
        r.S16(offset);
        x = offset;
      }
      if (flags & 0x02) {
        r.S16(offset);
        y = offset;
      }
      if (flags & 0x08) {
        uint16_t h = 0;
        r.U16(h);
        height = h;
      }
      uint8_t count = 0;
      r.U8(count);
      for (int i = 0; i < count && !r.Failed(); ++i) {
        TextGlyph g;
        g.fontId = font;
        g.glyph = r.UB(glyphBits);
        g.colour = colour;
        g.x = x;
        g.y = y;
        g.height = height;
        // Each glyph's signed advance moves x along for the next glyph.
        x += r.SB(advanceBits);
        if (!r.Failed()) text->glyphs.push_back(g);
      }
      r.AlignToByte();
      // Reading stops once the glyph count passes the per-shape bound. Budget then charges 2 per
      // glyph.
      if (text->glyphs.size() > kMaxEdgesPerShape) break;
    }
    if (!Budget(2 * text->glyphs.size())) return;
    AddCharacter(id, CharacterKind::Text, &Character::text, std::move(text));
  }

  void DefineButton(Reader& r, bool version2) {
    // `whole` starts at the tag start, because the action offset is measured from positions in the
    // tag.
    const std::string_view whole = r.Rest();
    uint16_t id = 0;
    r.U16(id);
    auto button = std::make_unique<Button>();
    uint16_t actionOffset = 0;
    size_t actionAt = 0;
    if (version2) {
      uint8_t flags = 0;
      r.U8(flags);
      button->trackAsMenu = flags & 0x01;
      const size_t at = r.Pos();
      r.U16(actionOffset);
      // For example, an offset field at position 3 holding 20 puts the actions at 23. An offset of
      // 0 means the button has no actions.
      if (actionOffset) actionAt = at + actionOffset;  // counted from the offset field
    }
    while (!r.Failed()) {
      uint8_t flags = 0;
      if (!r.U8(flags) || flags == 0) break;
      ButtonRecord rec;
      // The low 4 bits choose the states. 0x10 means a filter list follows, and 0x20 means a blend
      // mode follows.
      rec.states = flags & 0x0f;
      r.U16(rec.characterId);
      r.U16(rec.depth);
      rec.matrix = ReadMatrix(r);
      if (version2) {
        rec.color = ReadColorTransform(r, true);
        if (flags & 0x10) ReadFilters(r, rec.filters);
        if (flags & 0x20) rec.blend = ReadBlendMode(r);
      }
      if (!r.Failed()) button->records.push_back(rec);
      if (button->records.size() > 4096) break;
    }
    // A stable sort, so records at the same depth keep their order in the file.
    std::stable_sort(button->records.begin(), button->records.end(),
                     [](const ButtonRecord& a, const ButtonRecord& b) { return a.depth < b.depth; });
    if (!version2) {
      // A version 1 button's bytes after the end of its records form one action, run on release.
      button->actions.push_back(ButtonAction{kCondRelease, 0, r.Rest()});
    } else if (actionAt) {
      Reader actions(whole.substr(std::min(actionAt, whole.size())));
      ReadButtonActions(actions, button->actions);
    }
    AddCharacter(id, CharacterKind::Button, &Character::button, std::move(button));
  }

  // BUTTONCONDACTIONs: each with the size to the next, 0 on the last.
  static void ReadButtonActions(Reader& r, std::vector<ButtonAction>& out) {
    // The conditions are the low byte plus bit 0 of the high byte, and the key is the upper 7
    // bits. For example, low 0x08 and high 0x03 give conditions 0x108 and key 1. A size below 4 (0
    // on the last action) takes the rest of the data and ends the list. At most 256 actions are
    // read.
    while (out.size() < 256) {
      uint16_t size = 0;
      uint8_t low = 0, high = 0;
      if (!r.U16(size) || !r.U8(low) || !r.U8(high)) return;
      ButtonAction action;
      action.conditions = static_cast<uint16_t>(low | (high & 1) << 8);
      action.key = high >> 1;
      action.code = size >= 4 ? r.Bytes(size - 4) : r.Rest();
      out.push_back(action);
      if (size < 4) return;
    }
  }

  void ButtonColor(Reader& r) {
    uint16_t id = 0;
    r.U16(id);
    // One transform without alpha is applied to every record. It takes effect only on a button
    // defined earlier; any other id is ignored.
    const ColorTransform cx = ReadColorTransform(r, false);
    auto it = doc_.dictionary.find(id);
    if (r.Failed() || it == doc_.dictionary.end() || !it->second.button) return;
    for (ButtonRecord& rec : it->second.button->records) rec.color = cx;
  }

  void DefineEditText(Reader& r) {
    uint16_t id = 0;
    r.U16(id);
    auto box = std::make_unique<EditTextBox>();
    box->bounds = ReadRect(r);
    uint8_t flags1 = 0, flags2 = 0;
    r.U8(flags1);
    r.U8(flags2);
    box->wordWrap = flags1 & 0x40;
    box->multiline = flags1 & 0x20;
    box->password = flags1 & 0x10;
    box->readOnly = flags1 & 0x08;
    box->hasFont = flags1 & 0x01;
    box->autoSize = flags2 & 0x40;
    // Bit 0x10 means not selectable, so it is inverted.
    box->selectable = !(flags2 & 0x10);
    box->border = flags2 & 0x08;
    box->wasStatic = flags2 & 0x04;
    box->html = flags2 & 0x02;
    box->useOutlines = flags2 & 0x01;
    if (box->hasFont) r.U16(box->fontId);
    if (flags2 & 0x80) box->fontClass = r.String();
    // A font height follows when either a font id or a font class is present.
    if (box->hasFont || (flags2 & 0x80)) r.U16(box->height);
    if (flags1 & 0x04) {
      box->hasColour = true;
      box->colour = ReadRgba(r);
    }
    if (flags1 & 0x02) r.U16(box->maxLength);
    if (flags2 & 0x20) {
      box->hasLayout = true;
      uint16_t indent = 0;
      r.U8(box->align);
      r.U16(box->leftMargin);
      r.U16(box->rightMargin);
      r.U16(indent);
      // The indent is read unsigned and stored as a signed value.
      box->indent = static_cast<int16_t>(indent);
      r.S16(box->leading);
    }
    if (r.Failed()) return;
    box->variable = r.String();
    if (flags1 & 0x80) box->text = r.String();  // a cut text keeps what was there
    // The cost grows with the text length; for example, 320 bytes costs 36.
    if (!Budget(box->text.size() / 16 + 16)) return;
    AddCharacter(id, CharacterKind::EditText, &Character::editText, std::move(box));
  }

  void DefineVideoStream(Reader& r) {
    uint16_t id = 0, frames = 0;
    uint8_t flags = 0, codec = 0;
    auto video = std::make_unique<VideoStream>();
    r.U16(id);
    r.U16(frames);
    r.U16(video->width);
    r.U16(video->height);
    r.U8(flags);
    r.U8(codec);
    // Codec numbers outside 2–6 reject the stream. In the flags byte, bits 1–3 are deblocking and
    // bit 0 is smoothing.
    if (r.Failed() || codec < 2 || codec > 6) return;
    video->deblocking = flags >> 1 & 7;
    video->smoothing = flags & 1;
    video->codec = static_cast<VideoCodec>(codec);
    // One empty slot is made per declared frame, for VideoFrame to fill.
    video->frames.resize(frames);
    AddCharacter(id, CharacterKind::Video, &Character::video, std::move(video));
  }

  // A frame of a stream defined before, within the count the stream gave.
  void VideoFrame(Reader& r) {
    uint16_t id = 0, frame = 0;
    r.U16(id);
    r.U16(frame);
    auto it = doc_.dictionary.find(id);
    if (r.Failed() || it == doc_.dictionary.end() || !it->second.video) return;
    std::vector<std::string_view>& frames = it->second.video->frames;
    // A frame number outside the declared count is dropped. A repeated number replaces the earlier
    // data.
    if (frame < frames.size()) frames[frame] = r.Rest();
  }

  // Counts a character's edges against the movie's bound; false drops it.
  bool Budget(size_t edges) {
    // Written so that nothing can underflow once doc_.edges reaches the bound. For example, with a
    // bound of 1000 and 990 used, a cost of 20 is refused and the count stays at 990.
    if (edges > kMaxEdgesPerMovie - std::min(doc_.edges, kMaxEdgesPerMovie)) return false;
    doc_.edges += edges;
    return true;
  }
  static size_t ShapeCost(const Shape& shape) {
    // Each style and each sub-path costs 8 on top of the edges.
    return shape.edgeCount + 8 * (shape.fills.size() + shape.lines.size() + shape.paths.size());
  }
  static size_t FontEdges(const Font& font) {
    size_t total = 0;
    // Each glyph costs 16 on top of its shape cost, so even empty glyphs count.
    for (const Shape& glyph : font.glyphs) total += ShapeCost(glyph) + 16;
    return total;
  }

  Document& doc_;
  std::string_view tables_;
};

}  // namespace

// Case-insensitive over ASCII only. The first matching label in file order wins, and -1 means none
// matched.
int Timeline::FindLabel(std::string_view name) const {
  const std::string wanted = LowerAscii(name);
  for (const FrameLabel& label : labels)
    if (LowerAscii(label.name) == wanted) return label.frame;
  return -1;
}

// An exact match is tried first. Otherwise the first case-insensitive match in the map's iteration
// order wins, and 0 means none matched.
uint16_t Document::Exported(std::string_view name) const {
  auto it = exports.find(std::string(name));
  if (it != exports.end()) return it->second;
  const std::string wanted = LowerAscii(name);
  for (const auto& [exported, id] : exports)
    if (LowerAscii(exported) == wanted) return id;
  return 0;
}

bool ReadShapeRecords(std::string_view data, int version, Shape& shape, bool withStyles) {
  Reader r(data);
  return ReadRecords(r, version, shape, withStyles);
}

Shape MorphAt(const MorphShape& morph, uint16_t ratio) {
  // The ratio maps 0..65535 onto t in 0..1; for example, 32768 gives about 0.5.
  const double t = ratio / 65535.0;
  auto mix = [t](double a, double b) { return a + (b - a) * t; };
  auto mixColour = [&](Rgba a, Rgba b) {
    return Rgba{static_cast<uint8_t>(std::lround(mix(a.r, b.r))), static_cast<uint8_t>(std::lround(mix(a.g, b.g))),
                static_cast<uint8_t>(std::lround(mix(a.b, b.b))), static_cast<uint8_t>(std::lround(mix(a.a, b.a)))};
  };
  auto mixMatrix = [&](const Matrix& a, const Matrix& b) {
    return Matrix{mix(a.a, b.a), mix(a.b, b.b), mix(a.c, b.c), mix(a.d, b.d), mix(a.tx, b.tx), mix(a.ty, b.ty)};
  };
  auto mixFill = [&](const FillStyle& a, const FillStyle& b) {
    // Kind, bitmap, spread and interpolation come from the start style. Only colour, matrix, focal
    // point and the stops both styles share are mixed.
    FillStyle f = a;
    f.colour = mixColour(a.colour, b.colour);
    f.matrix = mixMatrix(a.matrix, b.matrix);
    f.gradient.focal = mix(a.gradient.focal, b.gradient.focal);
    for (size_t i = 0; i < f.gradient.stops.size() && i < b.gradient.stops.size(); ++i) {
      f.gradient.stops[i].ratio = static_cast<uint8_t>(std::lround(mix(a.gradient.stops[i].ratio, b.gradient.stops[i].ratio)));
      f.gradient.stops[i].colour = mixColour(a.gradient.stops[i].colour, b.gradient.stops[i].colour);
    }
    return f;
  };
  Shape out;
  // The bounds are the start bounds alone. Start styles without an end partner are kept unmixed.
  out.bounds = morph.start.bounds;
  for (size_t i = 0; i < morph.start.fills.size(); ++i)
    out.fills.push_back(i < morph.end.fills.size() ? mixFill(morph.start.fills[i], morph.end.fills[i]) : morph.start.fills[i]);
  for (size_t i = 0; i < morph.start.lines.size(); ++i) {
    LineStyle l = morph.start.lines[i];
    if (i < morph.end.lines.size()) {
      const LineStyle& e = morph.end.lines[i];
      l.width = static_cast<uint16_t>(std::lround(mix(l.width, e.width)));
      l.fill = mixFill(l.fill, e.fill);
    }
    out.lines.push_back(l);
  }
  // Edges pair up in order; a straight edge pairs with a curve as a curve.
  std::vector<const Edge*> ends;
  // The end edges are flattened into one list and paired with the start edges by order across all
  // sub-paths. Start edges beyond that list are kept as they are. Sub-paths keep the start's
  // styles and layers.
  for (const SubPath& p : morph.end.paths)
    for (const Edge& e : p.edges) ends.push_back(&e);
  size_t k = 0;
  for (const SubPath& p : morph.start.paths) {
    SubPath q = p;
    for (Edge& e : q.edges) {
      if (k < ends.size()) {
        const Edge& f = *ends[k];
        // Each mixed coordinate is rounded to a whole unit.
        auto m = [&](int32_t a, int32_t b) { return static_cast<int32_t>(std::lround(mix(a, b))); };
        e = Edge{m(e.x0, f.x0), m(e.y0, f.y0), m(e.cx, f.cx), m(e.cy, f.cy), m(e.x1, f.x1), m(e.y1, f.y1),
                 e.curve || f.curve};
      }
      ++k;
    }
    out.edgeCount += q.edges.size();
    out.paths.push_back(std::move(q));
  }
  return out;
}

std::unique_ptr<Document> LoadDocument(std::string bytes) {
  auto doc = std::make_unique<Document>();
  doc->source = std::move(bytes);
  doc->header = ReadSwfBody(doc->source, doc->body);
  // On a bad header the document is still returned, with an empty timeline; the caller tests
  // header.ok().
  if (!doc->header.ok()) return doc;
  // tagsAt is clamped, so a tag start past the body gives an empty reader and no tags.
  Reader r(doc->body.bytes.substr(std::min(doc->body.tagsAt, doc->body.bytes.size())));
  Decoder decoder(*doc);
  decoder.ReadTimeline(r, doc->root, 0);
  return doc;
}

}  // namespace swf
