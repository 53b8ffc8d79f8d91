/*
 * Reads a SWF header and walks its top-level tags without decoding them. ReadSwfBody checks the
 * signature, reads the version and file length, inflates a zlib body up to the announced length
 * (capped by kMaxBodyBytes), then reads the frame RECT, rate and count and hands the rest to
 * ReadTags. ReadTags counts ShowFrame tags and keeps the first background colour. ParseSwf is the
 * same pass with the body thrown away; an LZMA body stops after the header as Unsupported.
 */
#include "swf/swfParser.h"

#include <zlib.h>

#include <algorithm>
#include <string>

#include "swf/swfReader.h"

namespace swf {
namespace {

constexpr size_t kHeaderBytes = 8;  // signature, version, file length
constexpr uint16_t kTagEnd = 0;
constexpr uint16_t kTagShowFrame = 1;
constexpr uint16_t kTagSetBackgroundColor = 9;

// Inflates as much of a zlib stream as is there, up to `limit` bytes. A cut or
// damaged stream yields what came before the damage.
std::string InflatePrefix(std::string_view input, size_t limit) {
  std::string out;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return out;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  // The count is capped so it fits zlib's uInt; bytes past that cap are never fed in.
  stream.avail_in = static_cast<uInt>(std::min<size_t>(input.size(), UINT32_MAX));
  char chunk[16384];
  while (out.size() < limit) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    // Each pass asks for no more than is left under `limit`, so `out` never grows past it.
    stream.avail_out = static_cast<uInt>(std::min(sizeof chunk, limit - out.size()));
    const int result = inflate(&stream, Z_NO_FLUSH);
    // Whatever inflate wrote is kept even when it failed, so the output before damage survives.
    out.append(chunk, reinterpret_cast<char*>(stream.next_out) - chunk);
    if (result != Z_OK) break;  // end of stream, cut input or damage
  }
  inflateEnd(&stream);
  return out;
}

bool ReadRect(Reader& reader, SwfRect& rect) {
  uint32_t width;
  if (!reader.Bits(5, width)) return false;
  const bool ok = reader.SignedBits(width, rect.xMin) && reader.SignedBits(width, rect.xMax) &&
                  reader.SignedBits(width, rect.yMin) && reader.SignedBits(width, rect.yMax);
  reader.AlignToByte();
  return ok;
}

// Walks the top-level tags; stops at End or where the data runs out.
void ReadTags(Reader& reader, SwfMovie& movie) {
  for (;;) {
    uint16_t codeAndLength;
    if (!reader.U16(codeAndLength)) return;
    const uint16_t code = codeAndLength >> 6;
    // The low six bits are the short length: 0x0040 is code 1 (ShowFrame) with length 0, and 0x3f
    // means a u32 length follows.
    uint32_t length = codeAndLength & 0x3f;
    if (length == 0x3f && !reader.U32(length)) return;
    if (code == kTagEnd) {
      movie.complete = true;
      return;
    }
    // A tag that runs past the data ends the walk uncounted, leaving `complete` false.
    if (reader.Remaining() < length) return;
    if (code == kTagShowFrame) ++movie.showFrames;
    // Only the first SetBackgroundColor counts. The length check keeps the three reads inside the
    // tag, and subtracting 3 makes the Skip land at the tag's end.
    if (code == kTagSetBackgroundColor && length >= 3 && !movie.hasBackground) {
      uint8_t red, green, blue;
      reader.U8(red);
      reader.U8(green);
      reader.U8(blue);
      movie.hasBackground = true;
      movie.background = static_cast<uint32_t>(red) << 16 | green << 8 | blue;
      length -= 3;
    }
    reader.Skip(length);
  }
}

}  // namespace

SwfMovie ParseSwf(std::string_view bytes) {
  SwfBody body;
  return ReadSwfBody(bytes, body);
}

SwfMovie ReadSwfBody(std::string_view bytes, SwfBody& body) {
  // Resetting first means nothing from an earlier body survives an early return.
  body = SwfBody{};
  SwfMovie movie;
  if (bytes.size() < kHeaderBytes || bytes.substr(1, 2) != "WS") return movie;
  switch (bytes[0]) {
    case 'F': movie.compression = SwfCompression::None; break;
    case 'C': movie.compression = SwfCompression::Zlib; break;
    case 'Z': movie.compression = SwfCompression::Lzma; break;
    default: return movie;
  }
  Reader header(bytes);
  header.Skip(3);
  header.U8(movie.version);
  header.U32(movie.fileLength);
  if (movie.compression == SwfCompression::Lzma) {
    movie.status = SwfStatus::Unsupported;
    return movie;
  }

  if (movie.compression == SwfCompression::Zlib) {
    // With fileLength 1000, at most 992 bytes are inflated. A length of 8 or less inflates
    // nothing, so the RECT read below fails and the movie is Damaged.
    const size_t announced = movie.fileLength > kHeaderBytes ? movie.fileLength - kHeaderBytes : 0;
    body.inflated = InflatePrefix(bytes.substr(kHeaderBytes), std::min<size_t>(announced, kMaxBodyBytes));
    body.bytes = body.inflated;
  } else {
    body.bytes = bytes.substr(kHeaderBytes);
  }

  Reader reader(body.bytes);
  if (!ReadRect(reader, movie.frameSize) || !reader.U16(movie.frameRate) ||
      !reader.U16(movie.frameCount)) {
    movie.status = SwfStatus::Damaged;
    return movie;
  }
  movie.status = SwfStatus::Ok;
  // Recorded so a full decode can start at the first tag.
  body.tagsAt = reader.Pos();
  ReadTags(reader, movie);
  return movie;
}

}  // namespace swf
