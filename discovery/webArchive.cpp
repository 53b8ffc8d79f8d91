/*
 * Reads a WARC file (plain or one gzip member per record) or a HAR file in one pass and hands each
 * archived http or https resource to a visitor as a readable body. Bytes flow from TFileSource
 * through an optional TGzipSource into TReader, which buffers them and can cap a read at a
 * record's announced length. TWarcReader or THarReader, the latter fed through TReaderBuffer, then
 * turn records into visitor calls. TMovieLister keeps the movies of records found whole, and
 * TMovieWriter copies wanted movies into files that are renamed into place only when complete.
 * Damage is rethrown with the record's and the archive's names in front, and ListArchivedMovies
 * attaches the movies listed before it.
 */
#include "discovery/webArchive.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <istream>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <streambuf>
#include <string_view>

#include "discovery/urlResolver.h"

namespace {

// The size of each file read, of TReader's buffer, and of the pieces the visitors copy bodies
// through.
constexpr size_t kPiece = 64 * 1024;
// A WARC or HTTP header line longer than this is no header line.
constexpr size_t kMaxHeaderLine = 64 * 1024;
// Marks TReader as having no limit: consume leaves left_ untouched, and the source ending is then
// the plain end.
constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();

// Damage found while reading; the readers put the record's name in front.
class TDamage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string lowered(std::string_view text) {
  std::string result(text);
  // The cast keeps bytes above 0x7F from reaching tolower as negative values, which it does not
  // accept.
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// ---- Bytes in: the file, and the gzip members inside it ---------------------

class TSource {
 public:
  virtual ~TSource() = default;
  // Up to `size` bytes; 0 only at the end.
  virtual size_t read(char* out, size_t size) = 0;
  // Gzip members proven whole (their check sum matched) so far, and whether
  // the bytes read last lie in one still open; a plain file has none.
  virtual uint64_t membersEnded() const { return 0; }
  virtual bool inMember() const { return false; }
};

// The archive file, read in pieces; each piece tells the progress handler.
class TFileSource : public TSource {
 public:
  // Holds the progress handler by reference, so it must outlive the source; the file's size is
  // taken once, up front, for every report.
  TFileSource(const std::string& path, const TArchiveProgress& progress) : progress_(progress) {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) throw std::runtime_error("Cannot open the archive " + path + ": " + std::strerror(errno));
    total_ = sizeOf(file_);
  }
  ~TFileSource() override { std::fclose(file_); }

  // Archives pass 4 GB: the size is read with the 64-bit calls.
  static uint64_t sizeOf(FILE* file) {
#ifdef _WIN32
    // A failed tell gives -1, which turns into a size of 0 below.
    _fseeki64(file, 0, SEEK_END);
    const int64_t size = _ftelli64(file);
#else
    fseeko(file, 0, SEEK_END);
    const int64_t size = ftello(file);
#endif
    // Rewinding leaves the file at byte 0 for the first real read.
    std::rewind(file);
    return size > 0 ? static_cast<uint64_t>(size) : 0;
  }

  // Looks at the first two bytes before anything is read.
  bool startsWithGzip() {
    unsigned char magic[2] = {};
    // 0x1F 0x8B are the gzip magic bytes.
    const bool gzip = std::fread(magic, 1, 2, file_) == 2 && magic[0] == 0x1F && magic[1] == 0x8B;
    // The two bytes are read again from the start by whichever source comes next.
    std::rewind(file_);
    return gzip;
  }
  TFileSource(const TFileSource&) = delete;
  TFileSource& operator=(const TFileSource&) = delete;

  size_t read(char* out, size_t size) override {
    const size_t got = std::fread(out, 1, size, file_);
    // Zero bytes without an error flag is the end of the file.
    if (got == 0 && std::ferror(file_)) throw std::runtime_error("Cannot read the archive");
    done_ += got;
    // Called after every piece, the last zero-byte one included; a false answer ends the whole
    // reading through TArchiveStopped.
    if (progress_ && !progress_(done_, total_)) throw TArchiveStopped();
    return got;
  }

 private:
  FILE* file_ = nullptr;
  uint64_t total_ = 0;
  uint64_t done_ = 0;
  const TArchiveProgress& progress_;
};

// Gzip members one after another, as .warc.gz holds them (one per record).
class TGzipSource : public TSource {
 public:
  explicit TGzipSource(TSource& file) : file_(file) {
    // 16 + MAX_WBITS makes zlib expect and check the gzip header and trailer.
    if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK) throw std::runtime_error("Cannot start zlib");
  }
  ~TGzipSource() override { inflateEnd(&stream_); }
  TGzipSource(const TGzipSource&) = delete;
  TGzipSource& operator=(const TGzipSource&) = delete;

  // Returns as soon as at least one byte is produced; 0 comes back only when the file ends between
  // members.
  size_t read(char* out, size_t size) override {
    stream_.next_out = reinterpret_cast<Bytef*>(out);
    stream_.avail_out = static_cast<uInt>(size);
    while (stream_.avail_out == size) {
      if (stream_.avail_in == 0) {
        const size_t got = file_.read(input_, sizeof input_);
        if (got == 0) {
          // The file ending inside a member is damage; ending between members is the end.
          if (inMember_) throw TDamage("a gzip member is cut short");
          break;
        }
        stream_.next_in = reinterpret_cast<Bytef*>(input_);
        stream_.avail_in = static_cast<uInt>(got);
      }
      // Each new member starts from a reset stream, so members written one after another decode as
      // one byte stream.
      if (!inMember_) {
        inflateReset(&stream_);
        inMember_ = true;
      }
      const int result = inflate(&stream_, Z_NO_FLUSH);
      // zlib reports the end only after the member's trailer check passes, so the count holds
      // members proven whole.
      if (result == Z_STREAM_END) {
        inMember_ = false;
        ++membersEnded_;
      } else if (result != Z_OK) {
        throw TDamage(std::string("the gzip data is damaged (") + (stream_.msg ? stream_.msg : "zlib error") + ")");
      }
    }
    return size - stream_.avail_out;
  }

  uint64_t membersEnded() const override { return membersEnded_; }
  bool inMember() const override { return inMember_; }

 private:
  TSource& file_;
  z_stream stream_{};
  // Input left over when one member ends stays here and starts the next member on the next call.
  char input_[kPiece];
  bool inMember_ = false;
  uint64_t membersEnded_ = 0;
};

// Lines and blocks over a source. A limit makes the bytes after a block look
// like the end; the source ending before the limit is damage.
class TReader {
 public:
  explicit TReader(TSource& source) : source_(source), buffer_(kPiece) {}

  // Up to `size` bytes ahead, without reading them.
  std::string_view peek(size_t size) {
    // Fills until `size` bytes are buffered or the source ends; the limit is not applied here.
    while (end_ - at_ < size && fill()) {
    }
    return {buffer_.data() + at_, std::min(size, end_ - at_)};
  }

  TSource& source() { return source_; }
  // The limit counts from the current position: after limit(n) exactly n more bytes can be read.
  void limit(uint64_t bytes) { left_ = bytes; }
  void unlimit() { left_ = kUnlimited; }
  uint64_t left() const { return left_; }

  // One line without its CR LF or LF; false when nothing is left.
  bool readLine(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
      // A reached limit looks like the end of the text, so a header line cannot run past its
      // block.
      if (left_ == 0 || !available()) break;
      any = true;
      // Looks only within the buffered bytes and the limit; a line spanning pieces is gathered
      // over several passes.
      const size_t span = static_cast<size_t>(std::min<uint64_t>(end_ - at_, left_));
      const char* start = buffer_.data() + at_;
      const void* lf = std::memchr(start, '\n', span);
      const size_t take = lf ? static_cast<const char*>(lf) - start + 1 : span;
      line.append(start, take);
      consume(take);
      if (lf) break;
      // Checked only when a piece held no line end, so a header line grows by at most one piece
      // past kMaxHeaderLine before the throw.
      if (line.size() > kMaxHeaderLine) throw TDamage("a header line is longer than any header line can be");
    }
    // The LF is dropped first and then one CR, so CR LF and bare LF both end a line, while a CR
    // elsewhere stays.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // True even for a blank line, which is how header reading tells the blank line from the end.
    return any;
  }

  size_t read(char* out, size_t size) {
    if (left_ == 0 || !available()) return 0;
    // At most what is buffered, what was asked for and what the limit leaves.
    const size_t take = static_cast<size_t>(std::min<uint64_t>({end_ - at_, size, left_}));
    std::memcpy(out, buffer_.data() + at_, take);
    consume(take);
    return take;
  }

  // Reads to the limit; the source ending first is damage.
  void skipToLimit() {
    while (left_ > 0 && available()) consume(static_cast<size_t>(std::min<uint64_t>(end_ - at_, left_)));
  }

 private:
  // True when a byte is buffered; the source ending inside a limit (a block
  // its record announced) is damage.
  bool available() {
    if (at_ < end_ || fill()) return true;
    // Only a limited read can end this way: a WARC block shorter than its Content-Length.
    if (left_ != kUnlimited) throw TDamage("the file ends inside the record");
    return false;
  }

  bool fill() {
    // Unread bytes move to the front so the whole free tail can be filled.
    if (at_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + at_, end_ - at_);
      end_ -= at_;
      at_ = 0;
    }
    // A full buffer counts as having bytes without reading more.
    if (end_ == buffer_.size()) return true;
    const size_t got = source_.read(buffer_.data() + end_, buffer_.size() - end_);
    end_ += got;
    return got > 0;
  }

  void consume(size_t bytes) {
    at_ += bytes;
    // Unlimited reads never count down, so kUnlimited stays as it is.
    if (left_ != kUnlimited) left_ -= bytes;
  }

  TSource& source_;
  std::vector<char> buffer_;
  size_t at_ = 0, end_ = 0;
  uint64_t left_ = kUnlimited;
};

// ---- What the readers hand over ------------------------------------------

class TBody {
 public:
  virtual ~TBody() = default;
  virtual size_t read(char* out, size_t size) = 0;
};

// Answers each archived web resource; false stops the reading.
class TArchiveVisitor {
 public:
  virtual ~TArchiveVisitor() = default;
  virtual bool resource(const std::string& url, const std::string& contentType, TBody& body) = 0;
  // The record of the resources since the last call is whole, or damaged.
  virtual void recordEnded(bool whole) { (void)whole; }
};

// A Flash content type, or a body starting with one of the three SWF signatures, counts as a
// movie; a body shorter than 3 bytes can only match by its type.
bool looksLikeMovie(const std::string& contentType, std::string_view firstBytes) {
  const std::string type = lowered(contentType);
  if (type.find("shockwave-flash") != std::string::npos || type.find("flash.movie") != std::string::npos ||
      type.find("futuresplash") != std::string::npos)
    return true;
  return firstBytes == "FWS" || firstBytes == "CWS" || firstBytes == "ZWS";
}

// ---- WARC ------------------------------------------------------------------

class TPlainBody : public TBody {
 public:
  // Reads the block as it stands, up to the limit of the WARC record.
  explicit TPlainBody(TReader& reader) : reader_(reader) {}
  size_t read(char* out, size_t size) override { return reader_.read(out, size); }

 private:
  TReader& reader_;
};

// "Transfer-Encoding: chunked" as the server sent it, which is how a WARC
// response record keeps it.
class TChunkedBody : public TBody {
 public:
  explicit TChunkedBody(TReader& reader) : reader_(reader) {}

  // Reads the next chunk-size line whenever the current chunk is used up; bytes are then handed
  // out, never more than the chunk holds.
  size_t read(char* out, size_t size) override {
    while (chunkLeft_ == 0) {
      if (done_) return 0;
      std::string line;
      // After each chunk's data an empty line must come before the next size line.
      if (afterChunk_ && (!reader_.readLine(line) || !line.empty()))
        throw TDamage("its chunked content lacks the line end after a chunk");
      afterChunk_ = false;
      if (!reader_.readLine(line)) throw TDamage("its chunked content ends before its last chunk");
      // Anything after ";" is a chunk extension and is ignored: "1a;x=y" gives 26.
      const std::string_view digits = trimmed(std::string_view(line).substr(0, line.find(';')));
      uint64_t chunk = 0;
      // At most 15 hex digits keep the size below 2^60, so the sum cannot overflow.
      if (digits.empty() || digits.size() > 15) throw TDamage("its chunked content has a bad chunk size");
      for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) throw TDamage("its chunked content has a bad chunk size");
        chunk = chunk * 16 + static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                                : std::tolower(c) - 'a' + 10);
      }
      // The last chunk, of size 0: trailer lines are read up to the blank line, and each later
      // call returns 0.
      if (chunk == 0) {
        while (reader_.readLine(line) && !line.empty()) {
        }  // trailer fields
        done_ = true;
        return 0;
      }
      chunkLeft_ = chunk;
      afterChunk_ = true;
    }
    const size_t got = reader_.read(out, static_cast<size_t>(std::min<uint64_t>(size, chunkLeft_)));
    // A zero read inside a chunk means the WARC block ended there.
    if (got == 0) throw TDamage("its chunked content ends inside a chunk");
    chunkLeft_ -= got;
    return got;
  }

 private:
  TReader& reader_;
  uint64_t chunkLeft_ = 0;
  bool afterChunk_ = false;
  bool done_ = false;
};

using THeaders = std::map<std::string, std::string>;  // lower-case names

// Header lines up to the blank line; false when the lines run out first.
bool readHeaders(TReader& reader, THeaders& headers) {
  // Lines without ":" are passed over; a name given twice keeps its last value; names are
  // lower-cased and trimmed, values trimmed.
  std::string line;
  for (;;) {
    if (!reader.readLine(line)) return false;
    if (line.empty()) return true;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    headers[lowered(trimmed(std::string_view(line).substr(0, colon)))] = std::string(trimmed(line.substr(colon + 1)));
  }
}

// A missing header and an empty one both give empty text.
std::string header(const THeaders& headers, const std::string& name) {
  const auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

class TWarcReader {
 public:
  TWarcReader(TReader& reader, TArchiveVisitor& visitor) : reader_(reader), visitor_(visitor) {}

  // A record's resources are reported whole only once the next record's first line has been read
  // without damage, since damage found while reading on may still belong to the record just read.
  void run() {
    std::string line, previousName;
    // Whether the last block ended inside a gzip member not yet proven whole.
    bool openAtBlockEnd = false;
    uint64_t membersAtBlockEnd = 0;
    for (uint64_t record = 1;; ++record) {
      std::string name;
      try {
        try {
          // The blank lines that end each block before the next record are skipped.
          do {
            // The end of the file at a record boundary closes the last record as whole.
            if (!reader_.readLine(line)) {
              visitor_.recordEnded(true);
              return;
            }
          } while (line.empty());
        } catch (const TDamage&) {
          // A gzip member still open since the block before belongs to that record.
          if (openAtBlockEnd && reader_.source().membersEnded() == membersAtBlockEnd) {
            --record;
            name = previousName;
          } else {
            visitor_.recordEnded(true);
          }
          throw;
        }
        visitor_.recordEnded(true);
        // The first non-blank line of every record must start with "WARC/".
        if (!line.starts_with("WARC/")) throw TDamage("no WARC record starts here");
        THeaders fields;
        if (!readHeaders(reader_, fields)) throw TDamage("the file ends inside the record's header");
        name = header(fields, "warc-target-uri");
        // A target URI written in angle brackets loses them.
        if (name.size() >= 2 && name.front() == '<' && name.back() == '>') name = name.substr(1, name.size() - 2);
        // The URL is kept before the record ID stands in as the name: records without a target URI
        // are skipped by readBlock but still named in messages.
        const std::string url = name;
        if (name.empty()) name = header(fields, "warc-record-id");
        // The block is read within its Content-Length; whatever the visitor leaves unread is
        // skipped, and the file ending first is damage.
        reader_.limit(contentLength(fields));
        const bool go = readBlock(fields, url);
        reader_.skipToLimit();
        reader_.unlimit();
        // Whether the block ended inside an unfinished gzip member, and how many had ended, for
        // the damage check above.
        openAtBlockEnd = reader_.source().inMember();
        membersAtBlockEnd = reader_.source().membersEnded();
        previousName = name;
        // A stop returns without reporting this record as ended.
        if (!go) return;
      } catch (const TDamage& damage) {
        // The visitor drops what this record gave before the damage is passed on.
        visitor_.recordEnded(false);
        throw TDamage("record " + std::to_string(record) + (name.empty() ? "" : " (" + name + ")") + ": " +
                      damage.what());
      }
    }
  }

 private:
  // All digits and at most 18 of them, so stoull cannot overflow.
  static uint64_t contentLength(const THeaders& fields) {
    const std::string text = header(fields, "content-length");
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
      throw TDamage("its Content-Length is missing or not a number");
    return std::stoull(text);
  }

  // The resource a response or resource record holds, if any; false to stop.
  bool readBlock(const THeaders& fields, const std::string& url) {
    // Returning true skips the block and goes on to the next record.
    const std::string type = lowered(header(fields, "warc-type"));
    // A cut block holds only part of its resource.
    if (!isWebAddress(url) || fields.contains("warc-truncated")) return true;
    // A resource record's block is the resource itself, typed by the WARC header.
    if (type == "resource") {
      TPlainBody body(reader_);
      return visitor_.resource(url, header(fields, "content-type"), body);
    }
    if (type != "response") return true;
    std::string status;
    THeaders http;
    // A response block holds the HTTP status line and headers; a block without them, or with a
    // status other than 200, is skipped. "HTTP/1.1 200 OK" has its space at 8 and "200" right
    // after.
    if (!reader_.readLine(status) || !status.starts_with("HTTP/") || !readHeaders(reader_, http)) return true;
    const size_t space = status.find(' ');
    if (space == std::string::npos || status.compare(space + 1, 3, "200") != 0) return true;
    // A body stored gzip- or otherwise encoded is skipped: its bytes are not the resource.
    if (!header(http, "content-encoding").empty() && lowered(header(http, "content-encoding")) != "identity")
      return true;
    if (lowered(header(http, "transfer-encoding")).find("chunked") != std::string::npos) {
      TChunkedBody body(reader_);
      return visitor_.resource(url, header(http, "content-type"), body);
    }
    // The body runs to the end of the block; the HTTP Content-Length is not used.
    TPlainBody body(reader_);
    return visitor_.resource(url, header(http, "content-type"), body);
  }

  TReader& reader_;
  TArchiveVisitor& visitor_;
};

// ---- HAR -------------------------------------------------------------------

class TMemoryBody : public TBody {
 public:
  // Holds the bytes by reference: they must outlive the body, as the local string in finishEntry
  // does.
  explicit TMemoryBody(const std::string& bytes) : bytes_(bytes) {}
  size_t read(char* out, size_t size) override {
    const size_t take = std::min(size, bytes_.size() - at_);
    std::memcpy(out, bytes_.data() + at_, take);
    at_ += take;
    return take;
  }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

// Blanks and line ends are passed over, and "=" only counts padding; any data after padding, or a
// byte outside the alphabet, fails. Four characters give 3 bytes.
std::optional<std::string> decodeBase64(std::string_view text) {
  static const auto table = [] {
    std::array<int8_t, 256> values;
    values.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    return values;
  }();
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  uint32_t bits = 0;
  int count = 0, padding = 0;
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == ' ') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int value = table[static_cast<unsigned char>(c)];
    if (value < 0 || padding > 0) return std::nullopt;
    bits = bits << 6 | static_cast<uint32_t>(value);
    if (++count == 4) {
      bytes += static_cast<char>(bits >> 16);
      bytes += static_cast<char>(bits >> 8);
      bytes += static_cast<char>(bits);
      bits = 0;
      count = 0;
    }
  }
  // One leftover character carries 6 bits, too few for a byte; with padding, characters and "="
  // must fill whole groups of 4 (2 + 2 or 3 + 1), and missing padding is accepted.
  if (count == 1 || padding > 2 || (padding > 0 && (count + padding) % 4 != 0)) return std::nullopt;
  // Two leftover characters hold 12 bits, of which the top 8 make one byte; three hold 18, giving
  // two bytes and dropping the low 2 bits.
  if (count == 2) bytes += static_cast<char>(bits >> 4);
  if (count == 3) {
    bytes += static_cast<char>(bits >> 10);
    bytes += static_cast<char>(bits >> 2);
  }
  return bytes;
}

// Plain HAR text is the content's characters; where each is a byte (all below
// U+0100) it stands for that byte, as binary content saved as text is.
std::string textBytes(std::string utf8) {
  // Lead bytes C2 and C3 encode U+0080 to U+00FF: C3 A9 gives (3 << 6) | 0x29 = 0xE9. Any other
  // non-ASCII byte, or a lead byte at the end, returns the text unchanged.
  std::string bytes;
  bytes.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      bytes += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      return utf8;
    }
  }
  return bytes;
}

// The HAR's entries read one at a time as the parser meets them; only the
// entry being read is held.
class THarReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  // The parser calls back for every value; path_ names where it is, and only the values of the
  // entry being read are kept in entry_.
  explicit THarReader(TArchiveVisitor& visitor) : visitor_(visitor) {}

  void run(std::istream& in) {
    bool finished = false;
    try {
      // sax_parse returns false after a parse error or after a callback stops it; TDamage from a
      // damaged gzip stream below is tagged with the entry being read.
      finished = nlohmann::json::sax_parse(in, this);
    } catch (const TDamage& damage) {
      throw TDamage(where() + ": " + damage.what());
    }
    if (damage_) throw TDamage(*damage_);
    // No damage and no stop, yet no finished parse: the text is not a HAR file.
    if (!finished && !stopped_) throw TDamage("the file is no HAR file");
    // Even well-formed JSON is rejected without an array at $.log.entries.
    if (!sawEntries_) throw TDamage("the file holds no HAR log with entries");
  }

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t value) override { return number(value); }
  bool number_unsigned(number_unsigned_t value) override { return number(static_cast<int64_t>(value)); }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }

  // Keeps request.url and response.content's mimeType, encoding and text, recognized by the path
  // and the last key read.
  bool string(string_t& value) override {
    if (path_ == entryPath({"request"}) && key_ == "url") entry_.url = value;
    if (path_ == entryPath({"response", "content"})) {
      if (key_ == "mimeType") entry_.mimeType = value;
      if (key_ == "encoding") entry_.encoding = value;
      // The content text is moved rather than copied, being the one large value.
      if (key_ == "text") entry_.text = std::move(value);
    }
    return true;
  }

  bool start_object(std::size_t) override {
    open(false);
    // The path equals entryPath({}) only for objects directly inside the entries array.
    if (path_ == entryPath({})) {
      entry_ = {};
      ++entryNumber_;
    }
    return true;
  }
  bool end_object() override {
    bool go = true;
    // Checked before close while path_ still names the entry; false here stops the parser.
    if (path_ == entryPath({})) go = finishEntry();
    close();
    return go;
  }
  bool start_array(std::size_t) override {
    open(true);
    if (path_ == std::vector<std::string>{"$", "log", "entries"}) sawEntries_ = true;
    return true;
  }
  bool end_array() override {
    close();
    return true;
  }
  bool key(string_t& value) override {
    key_ = value;
    return true;
  }

  // Keeps the part of zlib's... of the parser's message after its last ": ", and returns false so
  // parsing stops.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override {
    std::string reason = error.what();
    if (const size_t colon = reason.rfind(": "); colon != std::string::npos) reason = reason.substr(colon + 2);
    damage_ = where() + ": the JSON breaks off or is damaged at byte " + std::to_string(position) + " (" + reason + ")";
    return false;
  }

 private:
  struct TEntry {
    std::string url, mimeType, encoding, text;
    int64_t status = 0;
  };

  bool number(int64_t value) {
    if (path_ == entryPath({"response"}) && key_ == "status") entry_.status = value;
    return true;
  }

  void open(bool array) {
    // The root is "$", array elements are "[]", object members take the key just read: response
    // content sits at {"$","log","entries","[]","response","content"}.
    path_.push_back(arrays_.empty() ? "$" : arrays_.back() ? "[]" : key_);
    arrays_.push_back(array);
  }
  void close() {
    path_.pop_back();
    arrays_.pop_back();
  }

  static std::vector<std::string> entryPath(std::initializer_list<const char*> below) {
    std::vector<std::string> path{"$", "log", "entries", "[]"};
    path.insert(path.end(), below.begin(), below.end());
    return path;
  }
  // Whether the first four names of the path are those of an entry.
  bool inEntry() const { return path_.size() >= 4 && std::equal(path_.begin(), path_.begin() + 4, entryPath({}).begin()); }
  // The entry being read, or the place between entries.
  std::string where() const {
    if (entryNumber_ == 0) return "before the first entry";
    return inEntry() ? entryName() : "after " + entryName();
  }
  std::string entryName() const {
    return "entry " + std::to_string(entryNumber_) + (entry_.url.empty() ? "" : " (" + entry_.url + ")");
  }

  bool finishEntry() {
    // Only status 200 responses at http or https addresses reach the visitor.
    if (entry_.status != 200 || !isWebAddress(entry_.url)) return true;
    std::string bytes;
    if (entry_.encoding == "base64") {
      std::optional<std::string> decoded = decodeBase64(entry_.text);
      if (!decoded) {
        // Bad base64 is damage and stops the parse.
        damage_ = entryName() + ": its content is not valid base64";
        return false;
      }
      bytes = std::move(*decoded);
    } else if (entry_.encoding.empty()) {
      bytes = textBytes(std::move(entry_.text));
    } else {
      return true;  // an encoding nobody writes
    }
    // Leaves one copy of the content while the visitor reads it.
    entry_.text = {};
    TMemoryBody body(bytes);
    if (!visitor_.resource(entry_.url, entry_.mimeType, body)) stopped_ = true;
    // Each HAR entry is its own record, ended whole at once.
    visitor_.recordEnded(true);
    return !stopped_;
  }

  TArchiveVisitor& visitor_;
  std::vector<std::string> path_;
  std::vector<bool> arrays_;
  std::string key_;
  TEntry entry_;
  uint64_t entryNumber_ = 0;
  bool sawEntries_ = false;
  bool stopped_ = false;
  std::optional<std::string> damage_;
};

// The reader as a stream for the JSON parser.
class TReaderBuffer : public std::streambuf {
 public:
  explicit TReaderBuffer(TReader& reader) : reader_(reader) {}

 protected:
  // Refills from the reader, which has no limit here, so the end of the source ends the stream.
  int_type underflow() override {
    const size_t got = reader_.read(buffer_, sizeof buffer_);
    if (got == 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  TReader& reader_;
  char buffer_[kPiece];
};

// ---- One pass over an archive --------------------------------------------

void readArchive(const std::string& path, TArchiveVisitor& visitor, const TArchiveProgress& progress) {
  TFileSource file(path, progress);
  std::unique_ptr<TGzipSource> gzip;
  if (file.startsWithGzip()) gzip = std::make_unique<TGzipSource>(file);
  // A gzip file is read through its members whichever kind it holds, so a gzipped HAR reads too.
  TReader reader(gzip ? static_cast<TSource&>(*gzip) : file);
  try {
    // The first bytes tell the kind: a WARC record, or JSON (after blanks or
    // a byte-order mark).
    std::string_view start;
    try {
      // Damage in the first gzip member shows here, before the kind is known, and is charged to
      // record 1.
      start = reader.peek(64);
    } catch (const TDamage& damage) {
      throw TDamage(std::string("record 1: ") + damage.what());
    }
    // A UTF-8 byte-order mark is skipped.
    if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);
    start = trimmed(start);
    // A WARC cut inside its first line still shows as one.
    if (!start.empty() && std::string_view("WARC/1.").starts_with(start.substr(0, 7))) {
      TWarcReader(reader, visitor).run();
    } else if (start.starts_with("{")) {
      TReaderBuffer buffer(reader);
      std::istream in(&buffer);
      THarReader(visitor).run(in);
    } else {
      // Not TDamage: it leaves without the "is damaged" wording and without being turned into
      // TArchiveError.
      throw std::runtime_error(path + " is neither a WARC file nor a HAR file");
    }
  } catch (const TDamage& damage) {
    throw TDamage("The archive " + path + " is damaged: " + damage.what());
  }
}

// Lists the movies among the resources.
class TMovieLister : public TArchiveVisitor {
 public:
  // Reads the whole body to learn its size and its first 3 bytes; empty bodies are never listed,
  // and the rest wait for their record's end.
  bool resource(const std::string& url, const std::string& contentType, TBody& body) override {
    char piece[kPiece];
    std::string first;
    uint64_t size = 0;
    for (size_t got; (got = body.read(piece, sizeof piece)) > 0; size += got)
      if (first.size() < 3) first.append(piece, std::min<size_t>(got, 3 - first.size()));
    if (size > 0 && looksLikeMovie(contentType, first)) pending_.push_back({url, size});
    return true;
  }
  void recordEnded(bool whole) override {
    // Only movies of records found whole are kept.
    if (whole) movies.insert(movies.end(), pending_.begin(), pending_.end());
    pending_.clear();
  }
  std::vector<ArchivedMovie> movies;  // of whole records

 private:
  std::vector<ArchivedMovie> pending_;
};

// A file written beside its place and put there only once it is whole.
class TWholeFile {
 public:
  // Writes to the path with ".part" appended.
  explicit TWholeFile(const std::string& path) : path_(path), part_(path + ".part") {
    file_ = std::fopen(part_.c_str(), "wb");
    if (!file_) throw std::runtime_error("Cannot write " + part_);
  }
  ~TWholeFile() {
    // Still open means keep was not reached, so the partial file is removed.
    if (file_) {
      std::fclose(file_);
      std::remove(part_.c_str());
    }
  }
  TWholeFile(const TWholeFile&) = delete;
  TWholeFile& operator=(const TWholeFile&) = delete;

  void write(const char* bytes, size_t size) {
    if (std::fwrite(bytes, 1, size, file_) != size) throw std::runtime_error("Cannot write " + part_);
  }
  void keep() {
    // fclose's result shows whether buffered bytes reached the disk.
    const bool written = std::fclose(file_) == 0;
    file_ = nullptr;
    // Windows renames onto no existing file: one there is replaced.
    bool placed = written && std::rename(part_.c_str(), path_.c_str()) == 0;
    // The first rename fails when the target exists: it is removed and the rename is tried once
    // more.
    if (written && !placed) {
      std::remove(path_.c_str());
      placed = std::rename(part_.c_str(), path_.c_str()) == 0;
    }
    if (!placed) {
      std::remove(part_.c_str());
      throw std::runtime_error("Cannot write " + path_);
    }
  }

 private:
  std::string path_, part_;
  FILE* file_ = nullptr;
};

// Writes the wanted movies out; stops once all are written.
class TMovieWriter : public TArchiveVisitor {
 public:
  TMovieWriter(const std::vector<ArchivedMovie>& movies, const std::vector<std::string>& outPaths)
      : movies_(movies), outPaths_(outPaths), written_(movies.size(), false) {}

  // Takes the first wanted movie not yet written with exactly this URL; other bodies are left
  // unread and skipped by the reader. A body whose size or kind does not match is discarded, and
  // the movie stays wanted for a later record with the same URL.
  bool resource(const std::string& url, const std::string& contentType, TBody& body) override {
    const size_t wanted = next(url);
    if (wanted == movies_.size()) return true;
    TWholeFile out(outPaths_[wanted]);
    char piece[kPiece];
    std::string first;
    uint64_t size = 0;
    for (size_t got; (got = body.read(piece, sizeof piece)) > 0; size += got) {
      if (first.size() < 3) first.append(piece, std::min<size_t>(got, 3 - first.size()));
      out.write(piece, got);
    }
    if (size == movies_[wanted].size && looksLikeMovie(contentType, first)) {
      out.keep();
      written_[wanted] = true;
    }
    // False once every movie is written, which ends the reading.
    return std::find(written_.begin(), written_.end(), false) != written_.end();
  }

  // The first wanted movie that is not written yet.
  void checkAllWritten() const {
    // Names the first movie left unwritten.
    for (size_t i = 0; i < movies_.size(); ++i)
      if (!written_[i]) throw std::runtime_error("The archive holds no movie " + movies_[i].url + " of " +
                                                 std::to_string(movies_[i].size) + " bytes");
  }

 private:
  // A URL listed twice is filled by two successive matching records, in list order.
  size_t next(const std::string& url) const {
    for (size_t i = 0; i < movies_.size(); ++i)
      if (!written_[i] && movies_[i].url == url) return i;
    return movies_.size();
  }

  const std::vector<ArchivedMovie>& movies_;
  const std::vector<std::string>& outPaths_;
  std::vector<bool> written_;
};

}  // namespace

// Damage becomes TArchiveError carrying the movies of the records read whole before it.
std::vector<ArchivedMovie> ListArchivedMovies(const std::string& archivePath, const TArchiveProgress& progress) {
  TMovieLister lister;
  try {
    readArchive(archivePath, lister, progress);
  } catch (const TDamage& damage) {
    throw TArchiveError(damage.what(), std::move(lister.movies));
  }
  return std::move(lister.movies);
}

std::vector<ArchivedMovie> ListArchivedMovies(const std::string& archivePath) { return ListArchivedMovies(archivePath, {}); }

void ExtractArchivedMovies(const std::string& archivePath, const std::vector<ArchivedMovie>& movies,
                           const std::vector<std::string>& outPaths, const TArchiveProgress& progress) {
  // Movies and output paths pair by index.
  if (movies.size() != outPaths.size()) throw std::invalid_argument("one output path per movie");
  // Nothing is wanted: the archive is not opened.
  if (movies.empty()) return;
  TMovieWriter writer(movies, outPaths);
  try {
    readArchive(archivePath, writer, progress);
  } catch (const TDamage& damage) {
    // Files already written stay on disk.
    throw TArchiveError(damage.what(), {});
  }
  // Runs after a full pass or an early stop; an early stop comes only once all are written.
  writer.checkAllWritten();
}

void ExtractArchivedMovie(const std::string& archivePath, const ArchivedMovie& movie, const std::string& outPath) {
  ExtractArchivedMovies(archivePath, {movie}, {outPath});
}
