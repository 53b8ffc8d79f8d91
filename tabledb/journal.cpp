/*
 * Defines the journal file format: an encoded header, then framed records whose payloads can be
 * enciphered and checksummed, plus the byte encoding of table rows inside payloads. A writer
 * builds a header with NewHeader or RenewHeader, writes EncodeHeader's bytes, gets a cipher from
 * OpenCipher, and wraps each payload with Frame at its file offset. A reader runs DecodeHeader and
 * OpenCipher, feeds the growing bytes to Scanner::Advance, and classifies the end with Finish. For
 * each span it checks ChecksumHolds before Decipher, because the checksum covers the enciphered
 * bytes. The offset given to Frame and base + span.record given to Decipher must be equal, since
 * both select the keystream counter.
 */
#include "tabledb/journal.h"

#include <cstring>
#include <random>

#include "tabledb/crc32.h"

namespace tabledb::journal {
namespace {

constexpr char kMagic[8] = {'R', 'K', 'T', 'A', 'B', 'L', 'E', '1'};
constexpr uint32_t kFormatVersion = 1;
constexpr uint8_t kZip = 1;
constexpr uint8_t kBlowfish = 1;
constexpr size_t kKeySize = 32;
constexpr size_t kCheckSize = 16;

// All journal integers are little-endian, unlike the big-endian cipher blocks.
void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
void Put64(uint8_t* at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t Get32(const uint8_t* at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}
uint64_t Get64(const uint8_t* at) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

uint32_t Crc(uint32_t crc, const void* data, size_t length) { return Crc32(crc, data, length); }

struct DerivedKeys {
  std::array<uint8_t, kKeySize> cipherKey;
  std::array<uint8_t, kCheckSize> check;
};

// One PBKDF2 run gives 48 bytes: the first 32 become the Blowfish key and the last 16 the password
// check stored in the header.
DerivedKeys Derive(const Header& header, const std::string& password) {
  uint8_t out[kKeySize + kCheckSize];
  Pbkdf2HmacSha256(password, header.salt.data(), header.salt.size(), header.rounds, out, sizeof out);
  DerivedKeys keys;
  std::memcpy(keys.cipherKey.data(), out, kKeySize);
  std::memcpy(keys.check.data(), out + kKeySize, kCheckSize);
  return keys;
}

// Each call to random() fills 4 salt bytes, and two calls make the 64-bit counterBase.
void FreshRandom(Header& header) {
  std::random_device random;
  for (size_t i = 0; i < header.salt.size(); i += 4) Put32(header.salt.data() + i, random());
  header.counterBase = (uint64_t{random()} << 32) | random();
}

[[noreturn]] void NotADatabase(const std::string& why) {
  throw Error(ErrorCode::NotADatabase, "not a catalogue database: " + why);
}

}  // namespace

// Only ZIP compression and Blowfish encryption are accepted. The encryption name is checked only
// when encryption is on.
Header NewHeader(const CreateSettings& settings) {
  if (settings.compressionAlgorithm != "ZIP")
    throw Error(ErrorCode::Unsupported, "compression algorithm " + settings.compressionAlgorithm);
  if (settings.encrypt && settings.encryptionAlgorithm != "Blowfish")
    throw Error(ErrorCode::Unsupported, "encryption algorithm " + settings.encryptionAlgorithm);
  Header header;
  header.compressBlobs = settings.compressBlobs;
  header.compressionLevel = settings.compressionLevel;
  header.encrypt = settings.encrypt;
  header.crc32 = settings.crc32;
  return RenewHeader(header, settings.password);
}

// A renewed header keeps the old settings and rounds but gets a new salt, a new counterBase and,
// when encrypted, a new check. An unencrypted header stores a zero check.
Header RenewHeader(const Header& old, const std::string& password) {
  Header header = old;
  FreshRandom(header);
  header.check = header.encrypt ? Derive(header, password).check : std::array<uint8_t, kCheckSize>{};
  return header;
}

// Layout: magic at 0, version at 8, header size at 12, settings bytes at 16 to 21, rounds at 24,
// salt at 32, counterBase at 48, check at 56. A CRC of the first 84 bytes is stored at 84.
std::array<uint8_t, kHeaderSize> EncodeHeader(const Header& header) {
  std::array<uint8_t, kHeaderSize> bytes{};
  std::memcpy(bytes.data(), kMagic, sizeof kMagic);
  Put32(&bytes[8], kFormatVersion);
  Put32(&bytes[12], kHeaderSize);
  bytes[16] = header.compressBlobs;
  bytes[17] = static_cast<uint8_t>(header.compressionLevel);
  bytes[18] = kZip;
  bytes[19] = header.encrypt;
  bytes[20] = kBlowfish;
  bytes[21] = header.crc32;
  Put32(&bytes[24], header.rounds);
  std::memcpy(&bytes[32], header.salt.data(), header.salt.size());
  Put64(&bytes[48], header.counterBase);
  std::memcpy(&bytes[56], header.check.data(), header.check.size());
  Put32(&bytes[84], Crc(0, bytes.data(), 84));
  return bytes;
}

// The checks run in order: size and magic, then the header CRC, then version, then the settings
// ranges.
Header DecodeHeader(const uint8_t* bytes, size_t size) {
  if (size < kHeaderSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) NotADatabase("no header");
  if (Get32(&bytes[84]) != Crc(0, bytes, 84)) NotADatabase("header checksum fails");
  if (Get32(&bytes[8]) != kFormatVersion || Get32(&bytes[12]) != kHeaderSize) NotADatabase("unknown version");
  if (bytes[17] > static_cast<uint8_t>(CompressionLevel::SuperFast) || bytes[18] != kZip || bytes[20] != kBlowfish)
    NotADatabase("unknown settings");
  Header header;
  header.compressBlobs = bytes[16] != 0;
  header.compressionLevel = static_cast<CompressionLevel>(bytes[17]);
  header.encrypt = bytes[19] != 0;
  header.crc32 = bytes[21] != 0;
  header.rounds = Get32(&bytes[24]);
  // Zero rounds is refused here, because Derive would later throw on it.
  if (header.rounds == 0) NotADatabase("unknown settings");
  std::memcpy(header.salt.data(), &bytes[32], header.salt.size());
  header.counterBase = Get64(&bytes[48]);
  std::memcpy(header.check.data(), &bytes[56], header.check.size());
  return header;
}

// An unencrypted header yields a null cipher, which Frame and Decipher treat as plaintext.
std::unique_ptr<RecordCipher> OpenCipher(const Header& header, const std::string& password) {
  if (!header.encrypt) return nullptr;
  DerivedKeys keys = Derive(header, password);
  // Compare every byte: how far a guess matched must not show in the time.
  uint8_t difference = 0;
  for (size_t i = 0; i < kCheckSize; ++i) difference |= keys.check[i] ^ header.check[i];
  if (difference != 0) throw Error(ErrorCode::WrongPassword, "the password does not open this catalogue");
  return std::make_unique<BlowfishCtr>(keys.cipherKey.data(), keys.cipherKey.size());
}

// The record is the payload length, its bitwise complement, a CRC, then the payload. The payload
// is enciphered with counter counterBase + offset before the CRC is taken.
std::string Frame(std::string_view payload, uint64_t offset, const Header& header, const RecordCipher* cipher) {
  std::string record(kRecordHeaderSize + payload.size(), '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(record.data());
  const auto length = static_cast<uint32_t>(payload.size());
  Put32(bytes, length);
  Put32(bytes + 4, ~length);
  std::memcpy(bytes + kRecordHeaderSize, payload.data(), payload.size());
  if (cipher) cipher->Apply(header.counterBase + offset, bytes + kRecordHeaderSize, payload.size());
  uint32_t crc = 0;
  // The CRC covers the 8 length bytes and the enciphered payload, and is 0 when the header turns
  // checksums off.
  if (header.crc32) crc = Crc(Crc(0, bytes, 8), bytes + kRecordHeaderSize, payload.size());
  Put32(bytes + 8, crc);
  return record;
}

void Scanner::Advance(std::string_view bytes, std::vector<RecordSpan>& records) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  // at_ persists between calls, so each call resumes where the last one stopped in a longer view
  // of the same bytes.
  while (!stuck_ && bytes.size() - at_ >= kRecordHeaderSize) {
    const uint32_t length = Get32(data + at_);
    // A length that disagrees with its complement, is zero, or exceeds kMaxRecordPayload marks the
    // scan stuck for good, since no later record boundary can be trusted.
    if (length != ~Get32(data + at_ + 4) || length == 0 || length > kMaxRecordPayload) {
      stuck_ = true;
      return;
    }
    // An incomplete record is left for a later call with more bytes, without marking the scan
    // stuck.
    if (bytes.size() - at_ < kRecordHeaderSize + length) return;
    records.push_back({at_, length});
    at_ += kRecordHeaderSize + length;
  }
}

ScanResult Scanner::Finish(std::string_view bytes) const {
  if (at_ == bytes.size()) return {base_ + at_, Stop::End};
  // Torn when the bytes end partway through a record, whether in its header or its payload.
  if (!stuck_) return {base_ + at_, Stop::Torn};  // cut short inside the last record
  // A file extended by a crash before its bytes arrived reads as zeros.
  const bool restIsZero = bytes.find_first_not_of('\0', at_) == std::string_view::npos;
  return {base_ + at_, restIsZero ? Stop::Torn : Stop::Damaged};
}

bool ChecksumHolds(const char* bytes, const RecordSpan& span, const Header& header) {
  if (!header.crc32) return true;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes + span.record);
  return Get32(data + 8) == Crc(Crc(0, data, 8), data + kRecordHeaderSize, span.length);
}

// A bad checksum on the record that ends the bytes reads as a torn last write; on any earlier
// record it is Damaged. Both cut at the record's start.
ScanResult CutAtBadChecksum(std::string_view bytes, uint64_t base, const RecordSpan& bad) {
  const bool last = bad.payload() + bad.length == bytes.size();
  return {base + bad.record, last ? Stop::Torn : Stop::Damaged};
}

// Must run only after ChecksumHolds, because it rewrites the payload in place.
void Decipher(char* bytes, uint64_t base, const RecordSpan& span, const Header& header, const RecordCipher* cipher) {
  if (cipher)
    cipher->Apply(header.counterBase + base + span.record, reinterpret_cast<uint8_t*>(bytes + span.payload()),
                  span.length);
}

PayloadWriter& PayloadWriter::U8(uint8_t value) {
  out_.push_back(static_cast<char>(value));
  return *this;
}
PayloadWriter& PayloadWriter::U16(uint16_t value) {
  out_.push_back(static_cast<char>(value));
  out_.push_back(static_cast<char>(value >> 8));
  return *this;
}
PayloadWriter& PayloadWriter::U64(uint64_t value) {
  char bytes[8];
  Put64(reinterpret_cast<uint8_t*>(bytes), value);
  out_.append(bytes, 8);
  return *this;
}
// The text is prefixed with a 2-byte length, so 65535 bytes is the most a text value can take.
PayloadWriter& PayloadWriter::Text(std::string_view value) {
  if (value.size() > 0xFFFF) throw Error(ErrorCode::BadState, "text too long for a record");
  U16(static_cast<uint16_t>(value.size()));
  out_.append(value);
  return *this;
}
PayloadWriter& PayloadWriter::Raw(std::string_view bytes) {
  out_.append(bytes);
  return *this;
}

// Throws Damaged when a read runs past the payload.
void PayloadReader::EndsEarly() { throw Error(ErrorCode::Damaged, "record ends early"); }

namespace {

// Consumes a field's presence byte and, when the byte is nonzero, its value, matching EncodeRow's
// layout.
void SkipValue(PayloadReader& in, FieldType type) {
  if (in.U8() == 0) return;
  switch (type) {
    case FieldType::String:
      in.Text();
      break;
    case FieldType::Largeint:
      in.U64();
      break;
    case FieldType::Boolean:
      in.U8();
      break;
  }
}

Value ReadValue(PayloadReader& in, FieldType type) {
  Value value;
  value.present = in.U8() != 0;
  if (!value.present) return value;
  switch (type) {
    case FieldType::String:
      value.text = in.Text();
      break;
    case FieldType::Largeint:
      value.integer = static_cast<int64_t>(in.U64());
      break;
    case FieldType::Boolean:
      value.integer = in.U8() != 0;
      break;
  }
  return value;
}

}  // namespace

// Each field is written as a presence byte, then for a present value: text as a 2-byte length plus
// its bytes, an integer as 8 bytes, a boolean as 1 byte. Example: a present Largeint then an
// absent String give 01, 8 bytes, 00. `values` must have at least as many entries as `fields`.
std::string EncodeRow(const std::vector<FieldDef>& fields, const std::vector<Value>& values) {
  PayloadWriter out(Op::PutRow);  // the op byte is dropped below
  for (size_t i = 0; i < fields.size(); ++i) {
    const Value& value = values[i];
    out.U8(value.present);
    if (!value.present) continue;
    switch (fields[i].type) {
      case FieldType::String:
        out.Text(value.text);
        break;
      case FieldType::Largeint:
        out.U64(static_cast<uint64_t>(value.integer));
        break;
      case FieldType::Boolean:
        out.U8(value.integer != 0);
        break;
    }
  }
  return out.Bytes().substr(1);
}

std::vector<Value> DecodeRow(const std::vector<FieldDef>& fields, std::string_view row) {
  PayloadReader in(row);
  std::vector<Value> values;
  values.reserve(fields.size());
  for (const FieldDef& field : fields) values.push_back(ReadValue(in, field.type));
  return values;
}

Value DecodeField(const std::vector<FieldDef>& fields, std::string_view row, size_t column) {
  PayloadReader in(row);
  // Earlier columns must be skipped field by field because text values have variable length.
  for (size_t i = 0; i < column; ++i) SkipValue(in, fields[i].type);
  return ReadValue(in, fields[column].type);
}

namespace {
constexpr char kZeros[8] = {};
}  // namespace

// An absent value gives the same key bytes as a present 0, false or empty text, so these collide.
// The other overload below produces the same bytes for a Value.
std::string_view KeyBytes(const std::vector<FieldDef>& fields, std::string_view row, size_t column) {
  PayloadReader in(row);
  for (size_t i = 0; i < column; ++i) SkipValue(in, fields[i].type);
  const RawField field = ReadField(in, fields[column].type);
  if (field.present) return field.bytes;
  switch (fields[column].type) {
    case FieldType::Largeint:
      return std::string_view(kZeros, 8);
    case FieldType::Boolean:
      return std::string_view(kZeros, 1);
    case FieldType::String:
      break;
  }
  return {};
}

std::string KeyBytes(FieldType type, const Value& value) {
  switch (type) {
    case FieldType::String:
      return value.present ? value.text : std::string();
    case FieldType::Boolean:
      return std::string(1, value.present && value.integer != 0 ? '\1' : '\0');
    case FieldType::Largeint:
      break;
  }
  const uint64_t integer = value.present ? static_cast<uint64_t>(value.integer) : 0;
  std::string key(8, '\0');
  Put64(reinterpret_cast<uint8_t*>(key.data()), integer);
  return key;
}

// Walks every field so a truncated row throws through the reader, and then rejects bytes left over
// after the last field.
void CheckRow(const std::vector<FieldDef>& fields, std::string_view row) {
  PayloadReader in(row);
  for (const FieldDef& field : fields) SkipValue(in, field.type);
  if (!in.AtEnd()) throw Error(ErrorCode::Damaged, "row has trailing bytes");
}

}  // namespace tabledb::journal
