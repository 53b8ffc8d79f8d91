/*
 * Both directions read and write the record byte by byte at fixed offsets, so neither depends on
 * struct layout or host byte order.
 */
#include "mainwindow/saveUrlData.h"

namespace {
constexpr size_t kLengthAt = 1;
constexpr size_t kUrlAt = 2;
constexpr size_t kCategoryAt = 104;
}  // namespace

std::optional<TSaveUrlData> DecodeSaveUrlData(const void* data, size_t size) {
  if (data == nullptr || size < TSaveUrlData::kSize) return std::nullopt;
  const auto* bytes = static_cast<const unsigned char*>(data);
  const size_t length = bytes[kLengthAt];
  if (length > TSaveUrlData::kMaxUrl) return std::nullopt;
  TSaveUrlData record;
  record.url.assign(reinterpret_cast<const char*>(bytes + kUrlAt), length);
  uint32_t id = 0;
  // For example, bytes 01 00 00 00 at offset 104 give id 1, and FF FF FF FF give -1 after the
  // signed cast.
  for (size_t i = 0; i < 4; ++i) id |= uint32_t{bytes[kCategoryAt + i]} << (8 * i);
  record.categoryId = static_cast<int32_t>(id);
  return record;
}

std::string EncodeSaveUrlData(const TSaveUrlData& record) {
  // Unused and padding bytes stay zero, as do the address bytes past its length.
  std::string bytes(TSaveUrlData::kSize, '\0');
  const std::string url = record.url.substr(0, TSaveUrlData::kMaxUrl);
  bytes[kLengthAt] = static_cast<char>(url.size());
  bytes.replace(kUrlAt, url.size(), url);
  const auto id = static_cast<uint32_t>(record.categoryId);
  for (size_t i = 0; i < 4; ++i) bytes[kCategoryAt + i] = static_cast<char>((id >> (8 * i)) & 0xFF);
  return bytes;
}
