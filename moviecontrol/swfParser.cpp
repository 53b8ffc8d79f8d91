#include "moviecontrol/swfParser.h"

#include <zlib.h>

#include <algorithm>
#include <string>

namespace moviecontrol {
namespace {

constexpr size_t kHeaderBytes = 8;  // signature, version, file length
constexpr uint16_t kTagEnd = 0;
constexpr uint16_t kTagShowFrame = 1;
constexpr uint16_t kTagSetBackgroundColor = 9;

// A cursor over bytes that reports running out instead of reading past them.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}

  size_t Remaining() const { return data_.size() - pos_; }

  bool U8(uint8_t& out) {
    if (Remaining() < 1) return false;
    out = static_cast<uint8_t>(data_[pos_++]);
    return true;
  }
  bool U16(uint16_t& out) {
    uint8_t lo, hi;
    if (Remaining() < 2 || !U8(lo) || !U8(hi)) return false;
    out = static_cast<uint16_t>(lo | hi << 8);
    return true;
  }
  bool U32(uint32_t& out) {
    uint16_t lo, hi;
    if (Remaining() < 4 || !U16(lo) || !U16(hi)) return false;
    out = lo | static_cast<uint32_t>(hi) << 16;
    return true;
  }
  bool Skip(size_t count) {
    if (Remaining() < count) return false;
    pos_ += count;
    return true;
  }

  // Unsigned bits, most significant first, starting at the current byte.
  bool Bits(unsigned count, uint32_t& out) {
    out = 0;
    for (unsigned i = 0; i < count; ++i) {
      if (bitPos_ == 0 && Remaining() < 1) return false;
      const uint8_t byte = static_cast<uint8_t>(data_[pos_]);
      out = out << 1 | ((byte >> (7 - bitPos_)) & 1u);
      if (++bitPos_ == 8) {
        bitPos_ = 0;
        ++pos_;
      }
    }
    return true;
  }
  bool SignedBits(unsigned count, int32_t& out) {
    uint32_t raw;
    if (!Bits(count, raw)) return false;
    if (count > 0 && count < 32 && (raw >> (count - 1)) & 1u) raw |= ~0u << count;
    out = static_cast<int32_t>(raw);
    return true;
  }
  void AlignToByte() {
    if (bitPos_ != 0) {
      bitPos_ = 0;
      ++pos_;
    }
  }

 private:
  std::string_view data_;
  size_t pos_ = 0;
  unsigned bitPos_ = 0;
};

// Inflates as much of a zlib stream as is there, up to `limit` bytes. A cut or
// damaged stream yields what came before the damage.
std::string InflatePrefix(std::string_view input, size_t limit) {
  std::string out;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return out;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(std::min<size_t>(input.size(), UINT32_MAX));
  char chunk[16384];
  while (out.size() < limit) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = static_cast<uInt>(std::min(sizeof chunk, limit - out.size()));
    const int result = inflate(&stream, Z_NO_FLUSH);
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
    uint32_t length = codeAndLength & 0x3f;
    if (length == 0x3f && !reader.U32(length)) return;
    if (code == kTagEnd) {
      movie.complete = true;
      return;
    }
    if (reader.Remaining() < length) return;
    if (code == kTagShowFrame) ++movie.showFrames;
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

  std::string inflated;
  std::string_view body = bytes.substr(kHeaderBytes);
  if (movie.compression == SwfCompression::Zlib) {
    const size_t announced = movie.fileLength > kHeaderBytes ? movie.fileLength - kHeaderBytes : 0;
    inflated = InflatePrefix(body, std::min<size_t>(announced, kMaxBodyBytes));
    body = inflated;
  }

  Reader reader(body);
  if (!ReadRect(reader, movie.frameSize) || !reader.U16(movie.frameRate) ||
      !reader.U16(movie.frameCount)) {
    movie.status = SwfStatus::Damaged;
    return movie;
  }
  movie.status = SwfStatus::Ok;
  ReadTags(reader, movie);
  return movie;
}

}  // namespace moviecontrol
