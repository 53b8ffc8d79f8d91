// The ciphers of the table store, kept outside the engine: the engine sees
// only RecordCipher and the key derivation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tabledb {

// Enciphers or deciphers (the same operation) one journal record's payload.
// `counter` is the first block counter of the record.
class RecordCipher {
 public:
  virtual ~RecordCipher() = default;
  virtual void Apply(uint64_t counter, uint8_t* data, size_t length) const = 0;
};

// Blowfish (Schneier, 1993) on 64-bit blocks, big-endian halves as in the
// published test vectors. Keys of 1 to 56 bytes.
class Blowfish {
 public:
  Blowfish(const uint8_t* key, size_t keyLength);
  void EncryptBlock(uint32_t& left, uint32_t& right) const;
  void DecryptBlock(uint32_t& left, uint32_t& right) const;
  void EncryptBlock(const uint8_t in[8], uint8_t out[8]) const;
  void DecryptBlock(const uint8_t in[8], uint8_t out[8]) const;
  // Eight independent blocks at once, the same as eight EncryptBlock calls.
  void EncryptBlocks8(uint32_t left[8], uint32_t right[8]) const;

 private:
  uint32_t F(uint32_t x) const;
  std::array<uint32_t, 18> p_;
  std::array<std::array<uint32_t, 256>, 4> s_;
};

// Blowfish in counter mode: block j of a record is XORed with the encryption
// of the big-endian 64-bit value (counter + j).
class BlowfishCtr : public RecordCipher {
 public:
  BlowfishCtr(const uint8_t* key, size_t keyLength) : cipher_(key, keyLength) {}
  void Apply(uint64_t counter, uint8_t* data, size_t length) const override;

 private:
  Blowfish cipher_;
};

// SHA-256 (FIPS 180-4).
class Sha256 {
 public:
  static constexpr size_t kDigestSize = 32;
  static constexpr size_t kBlockSize = 64;

  Sha256();
  void Update(const void* data, size_t length);
  std::array<uint8_t, kDigestSize> Final();

 private:
  void Compress(const uint8_t block[kBlockSize]);
  std::array<uint32_t, 8> h_;
  std::array<uint8_t, kBlockSize> buffer_;
  size_t buffered_ = 0;
  uint64_t totalBytes_ = 0;
};

// The SHA-256 compression of one 64-byte block into `state`: in plain code,
// and with the processor's SHA instructions, which does nothing and returns
// false on a processor without them. Sha256 takes the faster; the tests
// check one against the other.
void Sha256CompressPlain(std::array<uint32_t, 8>& state, const uint8_t* block);
bool Sha256CompressByInstructions(std::array<uint32_t, 8>& state, const uint8_t* block);

// PBKDF2 with HMAC-SHA256 (RFC 8018), output of any length.
void Pbkdf2HmacSha256(const std::string& password, const uint8_t* salt, size_t saltLength,
                      uint32_t rounds, uint8_t* out, size_t outLength);

}  // namespace tabledb
