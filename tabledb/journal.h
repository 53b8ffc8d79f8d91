// The bytes of a database file: header, record framing, payload codecs and
// row encoding. The layout is documented in tabledb.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tabledb/cipher.h"
#include "tabledb/tabledb.h"

namespace tabledb::journal {

constexpr size_t kHeaderSize = 88;
constexpr size_t kRecordHeaderSize = 12;
constexpr uint32_t kMaxRecordPayload = 1u << 20;
constexpr uint32_t kKeyDerivationRounds = 10000;

struct Header {
  bool compressBlobs = false;
  CompressionLevel compressionLevel = CompressionLevel::Normal;
  bool encrypt = true;
  bool crc32 = true;
  uint32_t rounds = kKeyDerivationRounds;
  std::array<uint8_t, 16> salt{};
  uint64_t counterBase = 0;
  std::array<uint8_t, 16> check{};
};

// A header for a new file: fresh salt and counter base, password check set.
Header NewHeader(const CreateSettings& settings);
// Same settings and password as `old`, fresh salt and counter base.
Header RenewHeader(const Header& old, const std::string& password);
std::array<uint8_t, kHeaderSize> EncodeHeader(const Header& header);
Header DecodeHeader(const uint8_t* bytes, size_t size);  // NotADatabase on any fault

// The record cipher for this header and password; none when the file is not
// encrypted. Raises WrongPassword when the password check fails.
std::unique_ptr<RecordCipher> OpenCipher(const Header& header, const std::string& password);

// One framed record to be written at file offset `offset`.
std::string Frame(std::string_view payload, uint64_t offset, const Header& header, const RecordCipher* cipher);

enum class Stop { End, Torn, Damaged };
struct ScanResult {
  uint64_t end;  // file offset just past the last good record
  Stop stop;
};

// Where a whole record's payload lies in the scanned bytes.
struct RecordSpan {
  size_t record;  // start of the record in the scanned bytes
  uint32_t length;
  size_t payload() const { return record + kRecordHeaderSize; }
};

// Walks the record frames of a journal as its bytes arrive. `bytes`, given
// to each call, holds the file from offset `base` on, as much of it as has
// arrived so far; each call may give more than the last.
class Scanner {
 public:
  explicit Scanner(uint64_t base) : base_(base) {}
  // Lists the whole records among the bytes arrived that are not listed yet.
  // A frame that cannot start a record ends the walk for good.
  void Advance(std::string_view bytes, std::vector<RecordSpan>& records);
  // Once every byte has arrived: the walk stopped at the end, at a torn last
  // record, or at damage before the end. Checksums are left to
  // ChecksumHolds, so that they can be checked where the bytes are at hand.
  ScanResult Finish(std::string_view bytes) const;

 private:
  uint64_t base_;
  size_t at_ = 0;       // the start of the first record not listed
  bool stuck_ = false;  // the frame at at_ cannot start a record
};

// Whether a scanned record's checksum holds (always, in a file without them).
// It covers the cipher text: check before deciphering.
bool ChecksumHolds(const char* bytes, const RecordSpan& span, const Header& header);

// What a failed checksum makes of a scan: the records before `bad` are good;
// a failed last record is a write that never finished, any other is damage.
ScanResult CutAtBadChecksum(std::string_view bytes, uint64_t base, const RecordSpan& bad);

// Deciphers a scanned record's payload in place.
void Decipher(char* bytes, uint64_t base, const RecordSpan& span, const Header& header, const RecordCipher* cipher);

enum class Op : uint8_t { CreateTable = 1, CreateIndex = 2, PutRow = 3, DeleteRow = 4 };

class PayloadWriter {
 public:
  explicit PayloadWriter(Op op) { U8(static_cast<uint8_t>(op)); }
  PayloadWriter& U8(uint8_t value);
  PayloadWriter& U16(uint16_t value);
  PayloadWriter& U64(uint64_t value);
  PayloadWriter& Text(std::string_view value);
  PayloadWriter& Raw(std::string_view bytes);
  const std::string& Bytes() const { return out_; }

 private:
  std::string out_;
};

// Reads a payload; any read past its end raises Damaged. Inline: every
// field of every row read at open comes through here.
class PayloadReader {
 public:
  explicit PayloadReader(std::string_view bytes) : in_(bytes) {}
  uint8_t U8() { return static_cast<uint8_t>(Take(1)[0]); }
  uint16_t U16() {
    const auto* bytes = reinterpret_cast<const uint8_t*>(Take(2).data());
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  }
  uint64_t U64() {
    const auto* bytes = reinterpret_cast<const uint8_t*>(Take(8).data());
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
  }
  std::string_view Text() { return Take(U16()); }
  std::string_view Bytes(size_t length) { return Take(length); }
  std::string_view Rest() { return Take(in_.size()); }
  bool AtEnd() const { return in_.empty(); }
  size_t Remaining() const { return in_.size(); }

 private:
  std::string_view Take(size_t length) {
    if (length > in_.size()) EndsEarly();
    std::string_view taken = in_.substr(0, length);
    in_.remove_prefix(length);
    return taken;
  }
  [[noreturn]] static void EndsEarly();
  std::string_view in_;
};

// A field value as the edit buffer holds it.
struct Value {
  bool present = false;
  int64_t integer = 0;  // Largeint and Boolean (0/1)
  std::string text;     // String
};

// A row is kept as the bytes its put record carries: per field a presence
// byte, then the value (String: 16-bit length and bytes; Largeint: 8 bytes;
// Boolean: 1 byte).
std::string EncodeRow(const std::vector<FieldDef>& fields, const std::vector<Value>& values);
std::vector<Value> DecodeRow(const std::vector<FieldDef>& fields, std::string_view row);
Value DecodeField(const std::vector<FieldDef>& fields, std::string_view row, size_t column);
// Raises Damaged unless `row` is a well-formed row of these fields.
void CheckRow(const std::vector<FieldDef>& fields, std::string_view row);
// A stored field: a text's characters, an integer's 8 little-endian bytes, a
// Boolean's byte.
struct RawField {
  bool present;
  std::string_view bytes;
  int64_t Integer() const {  // of an integer field; 0 when unset
    return present ? static_cast<int64_t>(PayloadReader(bytes).U64()) : 0;
  }
};
// The next field of a row being read.
inline RawField ReadField(PayloadReader& in, FieldType type) {
  if (in.U8() == 0) return {false, {}};
  switch (type) {
    case FieldType::String:
      return {true, in.Text()};
    case FieldType::Largeint:
      return {true, in.Bytes(8)};
    case FieldType::Boolean:
      break;
  }
  return {true, in.Bytes(1)};
}

// The stored bytes of a field's value as an index compares them: a text's
// characters, an integer's 8 bytes, a Boolean's byte. An unset field reads
// like its empty value (no text, zero, false). `row` must be well-formed.
std::string_view KeyBytes(const std::vector<FieldDef>& fields, std::string_view row, size_t column);
// The same for a value given by a caller.
std::string KeyBytes(FieldType type, const Value& value);

}  // namespace tabledb::journal
