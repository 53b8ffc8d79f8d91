// Reading what the movie control needs from a SWF file: the header and the
// top-level tags that say the background colour and how many frames follow.
//
// File layout (all integers little-endian):
//
//   offset size  meaning
//   0      3     signature: "FWS" plain, "CWS" zlib body, "ZWS" LZMA body
//   3      1     version
//   4      4     file length, header included, after decompression
//   8      ...   body (compressed from here for CWS and ZWS):
//                  RECT frame size in twips: 5-bit field width n, then
//                  xMin, xMax, yMin, yMax as n-bit signed values, byte-aligned
//                  u16 frame rate, 8.8 fixed point
//                  u16 frame count
//                  tags: u16 code << 6 | length; length 0x3f means a u32
//                  length follows. Code 0 ends, 1 is ShowFrame, 9 is
//                  SetBackgroundColor (3 bytes RGB).
//
// The reader never looks outside the bytes it is given, whatever they hold,
// and never inflates more than the header's file length or kMaxBodyBytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace swf {

enum class SwfStatus {
  Ok,           // header read; tags read as far as the data goes
  NotAMovie,    // no SWF signature, or too short for a header
  Unsupported,  // LZMA body ("ZWS"), which this reader does not inflate
  Damaged,      // signature fine, but the body cannot be inflated or the header is cut
};

enum class SwfCompression { None, Zlib, Lzma };

struct SwfRect {  // twips, 20 to the pixel
  int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  int32_t Width() const { return xMax - xMin; }
  int32_t Height() const { return yMax - yMin; }
};

struct SwfMovie {
  SwfStatus status = SwfStatus::NotAMovie;
  SwfCompression compression = SwfCompression::None;
  uint8_t version = 0;
  uint32_t fileLength = 0;
  SwfRect frameSize;
  uint16_t frameRate = 0;   // 8.8 fixed point, as stored
  uint16_t frameCount = 0;  // as the header says
  bool hasBackground = false;
  uint32_t background = 0;  // 0xRRGGBB from the first SetBackgroundColor
  uint32_t showFrames = 0;  // ShowFrame tags met
  bool complete = false;    // the End tag was reached inside the data

  bool ok() const { return status == SwfStatus::Ok; }
  double FramesPerSecond() const { return frameRate / 256.0; }
  // The frames playback steps through: the header's count, at least one.
  int PlayableFrames() const { return frameCount > 0 ? frameCount : 1; }
};

// Inflating a CWS body stops at this size; no movie the program meets comes near it.
inline constexpr uint32_t kMaxBodyBytes = 64u * 1024 * 1024;

SwfMovie ParseSwf(std::string_view bytes);

// The body after the 8-byte header, inflated when the file is compressed
// (`bytes` then views `inflated`), and where the tags start in it.
struct SwfBody {
  std::string inflated;
  std::string_view bytes;
  size_t tagsAt = 0;
};

// ParseSwf that also hands back the body for a full decode. `body.bytes` may
// view the caller's `bytes`, which must outlive it.
SwfMovie ReadSwfBody(std::string_view bytes, SwfBody& body);

}  // namespace swf
