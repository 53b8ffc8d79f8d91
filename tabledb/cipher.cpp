/*
 * Provides the cryptography the table store uses: the Blowfish block cipher, Blowfish in counter
 * mode over record payloads, SHA-256, and PBKDF2-HMAC-SHA256 built on it. A Blowfish object builds
 * all its tables in its constructor, and every encrypt and decrypt method after that is const, so
 * one key schedule serves any number of calls. BlowfishCtr::Apply makes keystream through
 * EncryptBlocks8, eight counters at a time. Pbkdf2HmacSha256 runs HmacSha256, which runs Sha256,
 * whose Compress uses the processor's SHA instructions when present and the plain rounds
 * otherwise.
 */
#include "tabledb/cipher.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tabledb {
namespace {

#include "tabledb/blowfish_tables.inc"

// The key-length limit the Blowfish constructor enforces.
constexpr size_t kMaxBlowfishKey = 56;
constexpr int kRounds = 16;

// Reads the most significant byte first, so bytes 01 02 03 04 give 0x01020304.
uint32_t LoadBigEndian32(const uint8_t* in) {
  return (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) |
         uint32_t{in[3]};
}

void StoreBigEndian32(uint32_t value, uint8_t* out) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

// The big-endian byte image of `value`, as a native word ready for memcpy.
uint64_t BigEndianImage64(uint64_t value) {
  // After memcpy the bytes of the result come out most significant first on either byte order,
  // matching what StoreBigEndian32 writes for the two halves.
  if constexpr (std::endian::native == std::endian::little) {
    return __builtin_bswap64(value);
  } else {
    return value;
  }
}

uint32_t RotateRight(uint32_t x, int n) { return std::rotr(x, n); }

}  // namespace

// ---------------------------------------------------------------------------
// Blowfish

inline uint32_t Blowfish::F(uint32_t x) const {
  // The top byte of x indexes box 0 and the low byte box 3; the two additions wrap modulo 2^32.
  return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
}

Blowfish::Blowfish(const uint8_t* key, size_t keyLength) {
  // An empty key is rejected before the folding loop below, where it would divide by zero in the
  // keyPos modulo.
  if (keyLength == 0 || keyLength > kMaxBlowfishKey) {
    throw std::invalid_argument("Blowfish key must be 1 to 56 bytes");
  }
  std::copy(std::begin(kInitialP), std::end(kInitialP), p_.begin());
  for (size_t box = 0; box < s_.size(); ++box) {
    std::copy(std::begin(kInitialS[box]), std::end(kInitialS[box]), s_[box].begin());
  }

  // The key, repeated cyclically, is folded into the P-array word by word.
  size_t keyPos = 0;
  // The 18 P words take 72 key bytes, so shorter keys wrap around. With a 5-byte key, word 0 takes
  // bytes 0 to 3 and word 1 takes bytes 4, 0, 1, 2.
  for (uint32_t& word : p_) {
    uint32_t data = 0;
    for (int k = 0; k < 4; ++k) {
      data = (data << 8) | key[keyPos];
      keyPos = (keyPos + 1) % keyLength;
    }
    word ^= data;
  }

  // Then every table entry is replaced by the chained encryption of zeros.
  uint32_t left = 0;
  uint32_t right = 0;
  // Each EncryptBlock call here uses the tables as already rewritten, so the order matters: 9
  // calls fill P, then 128 calls per S-box fill the four boxes, 521 calls in all.
  for (size_t i = 0; i < p_.size(); i += 2) {
    EncryptBlock(left, right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  for (auto& box : s_) {
    for (size_t i = 0; i < box.size(); i += 2) {
      EncryptBlock(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

void Blowfish::EncryptBlock(uint32_t& left, uint32_t& right) const {
  uint32_t l = left;
  uint32_t r = right;
  // Each pass does two rounds with P[i] and P[i+1], so 8 passes make the 16 rounds. The halves
  // swap roles within a pass instead of being exchanged.
  for (int i = 0; i < kRounds; i += 2) {
    l ^= p_[i];
    r ^= F(l);
    r ^= p_[i + 1];
    l ^= F(r);
  }
  // P[16] and P[17] whiten the output, and the halves come out swapped.
  left = r ^ p_[kRounds + 1];
  right = l ^ p_[kRounds];
}

// The rounds of one block depend on each other; interleaving eight blocks
// keeps the processor's units busy while each waits on its table loads.
void Blowfish::EncryptBlocks8(uint32_t left[8], uint32_t right[8]) const {
  uint32_t l[8], r[8];
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) l[j] = left[j], r[j] = right[j];
  for (int i = 0; i < kRounds; i += 2) {
    const uint32_t p0 = p_[i], p1 = p_[i + 1];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) l[j] ^= p0;
#pragma GCC unroll 8
    // The same as EncryptBlock's two steps r ^= F(l) and r ^= p_[i + 1], because XOR is
    // order-free.
    for (int j = 0; j < 8; ++j) r[j] ^= F(l[j]) ^ p1;
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) l[j] ^= F(r[j]);
  }
  const uint32_t pLast = p_[kRounds + 1], pNext = p_[kRounds];
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) left[j] = r[j] ^ pLast, right[j] = l[j] ^ pNext;
}

void Blowfish::DecryptBlock(uint32_t& left, uint32_t& right) const {
  uint32_t l = left;
  uint32_t r = right;
  // Decryption uses P in reverse order: the passes use P[17] and P[16] down to P[3] and P[2], and
  // P[0] and P[1] whiten the output.
  for (int i = kRounds + 1; i > 1; i -= 2) {
    l ^= p_[i];
    r ^= F(l);
    r ^= p_[i - 1];
    l ^= F(r);
  }
  left = r ^ p_[0];
  right = l ^ p_[1];
}

// Both halves are loaded before either is stored, so `in` and `out` may be the same buffer.
void Blowfish::EncryptBlock(const uint8_t in[8], uint8_t out[8]) const {
  uint32_t left = LoadBigEndian32(in);
  uint32_t right = LoadBigEndian32(in + 4);
  EncryptBlock(left, right);
  StoreBigEndian32(left, out);
  StoreBigEndian32(right, out + 4);
}

void Blowfish::DecryptBlock(const uint8_t in[8], uint8_t out[8]) const {
  uint32_t left = LoadBigEndian32(in);
  uint32_t right = LoadBigEndian32(in + 4);
  DecryptBlock(left, right);
  StoreBigEndian32(left, out);
  StoreBigEndian32(right, out + 4);
}

// ---------------------------------------------------------------------------
// Counter mode

// Keystream is made eight blocks at a time; a short last group uses only the
// bytes it needs.
void BlowfishCtr::Apply(uint64_t counter, uint8_t* data, size_t length) const {
  constexpr int kBlocks = 8;
  constexpr size_t kGroup = kBlocks * 8;
  // Each group uses counters counter to counter+7, and counter + j wraps modulo 2^64.
  for (; length > 0; counter += kBlocks) {
    uint32_t left[kBlocks], right[kBlocks];
    for (int j = 0; j < kBlocks; ++j) {
      // The high 32 bits go in the left half and the low 32 bits in the right half, which gives
      // the big-endian 64-bit block the header describes.
      left[j] = static_cast<uint32_t>((counter + j) >> 32);
      right[j] = static_cast<uint32_t>(counter + j);
    }
    cipher_.EncryptBlocks8(left, right);
    uint64_t keystream[kBlocks];
    // The memory bytes of each keystream word equal the 8 bytes EncryptBlock would write for that
    // block, so the word-wide XOR below matches a byte-by-byte XOR.
    for (int j = 0; j < kBlocks; ++j) keystream[j] = BigEndianImage64((uint64_t{left[j]} << 32) | right[j]);
    // With length 70, the first group XORs 64 bytes as words. The second group, from counter+8,
    // uses only the first 6 keystream bytes and drops the rest.
    if (length >= kGroup) {
      uint64_t words[kBlocks];
      // memcpy in and out lets `data` have any alignment.
      std::memcpy(words, data, kGroup);
      for (int j = 0; j < kBlocks; ++j) words[j] ^= keystream[j];
      std::memcpy(data, words, kGroup);
      data += kGroup;
      length -= kGroup;
    } else {
      const auto* bytes = reinterpret_cast<const uint8_t*>(keystream);
      for (size_t i = 0; i < length; ++i) data[i] ^= bytes[i];
      length = 0;
    }
  }
}

// ---------------------------------------------------------------------------
// SHA-256

namespace {

constexpr std::array<uint32_t, 8> kSha256Initial = {
    0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
    0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19,
};

// One constant per round. The instruction path below reads four at a time, starting at 4*g.
constexpr uint32_t kSha256Round[64] = {
    0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B, 0x59F111F1, 0x923F82A4, 0xAB1C5ED5,
    0xD807AA98, 0x12835B01, 0x243185BE, 0x550C7DC3, 0x72BE5D74, 0x80DEB1FE, 0x9BDC06A7, 0xC19BF174,
    0xE49B69C1, 0xEFBE4786, 0x0FC19DC6, 0x240CA1CC, 0x2DE92C6F, 0x4A7484AA, 0x5CB0A9DC, 0x76F988DA,
    0x983E5152, 0xA831C66D, 0xB00327C8, 0xBF597FC7, 0xC6E00BF3, 0xD5A79147, 0x06CA6351, 0x14292967,
    0x27B70A85, 0x2E1B2138, 0x4D2C6DFC, 0x53380D13, 0x650A7354, 0x766A0ABB, 0x81C2C92E, 0x92722C85,
    0xA2BFE8A1, 0xA81A664B, 0xC24B8B70, 0xC76C51A3, 0xD192E819, 0xD6990624, 0xF40E3585, 0x106AA070,
    0x19A4C116, 0x1E376C08, 0x2748774C, 0x34B0BCB5, 0x391C0CB3, 0x4ED8AA4A, 0x5B9CCA4F, 0x682E6FF3,
    0x748F82EE, 0x78A5636F, 0x84C87814, 0x8CC70208, 0x90BEFFFA, 0xA4506CEB, 0xBEF9A3F7, 0xC67178F2,
};

}  // namespace

// Also zeroes the buffer; buffered_ and totalBytes_ start at zero.
Sha256::Sha256() : h_(kSha256Initial), buffer_{} {}

void Sha256CompressPlain(std::array<uint32_t, 8>& state, const uint8_t* block) {
  uint32_t w[64];
  // The 16 block words are read big-endian, and each later word mixes four earlier ones.
  for (int i = 0; i < 16; ++i) w[i] = LoadBigEndian32(block + 4 * i);
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }

  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  // Each round shifts the eight working words down one place, with only `a` and `e` newly
  // computed.
  for (int i = 0; i < 64; ++i) {
    const uint32_t sum1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
    const uint32_t choose = (e & f) ^ (~e & g);
    const uint32_t t1 = h + sum1 + choose + kSha256Round[i] + w[i];
    const uint32_t sum0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
    const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const uint32_t t2 = sum0 + majority;
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // The compressed values are added to the input state, not stored in place of it.
  state[0] += a; state[1] += b; state[2] += c; state[3] += d;
  state[4] += e; state[5] += f; state[6] += g; state[7] += h;
}

#if defined(__x86_64__) || defined(__i386__)

namespace {
bool HasShaInstructions() {
  // The feature test runs once per process and its result is cached in the static. All three
  // features are required because the function also uses byte shuffle and 16-bit blend
  // instructions.
  static const bool has = __builtin_cpu_supports("sha") && __builtin_cpu_supports("ssse3") &&
                          __builtin_cpu_supports("sse4.1");
  return has;
}
}  // namespace

// The state is kept as the instructions want it, in the halves ABEF and
// CDGH; each group of four rounds takes the next four message words, made by
// the schedule instructions from the four groups before.
__attribute__((target("sha,ssse3,sse4.1"))) bool Sha256CompressByInstructions(std::array<uint32_t, 8>& state,
                                                                             const uint8_t* block) {
  // A processor without the features gets false and an untouched state, so Compress can call this
  // first every time.
  if (!HasShaInstructions()) return false;
  const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  // The names list lanes from highest to lowest, so dcba holds state[0] (a) in lane 0. The
  // shuffles, align and blend regroup the eight words into the ABEF and CDGH halves the round
  // instruction takes.
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  // Kept for the feed-forward addition after the 64 rounds.
  const __m128i abefBefore = abef, cdghBefore = cdgh;

  __m128i w[4];  // the last four groups of message words, group g in w[g % 4]
#pragma GCC unroll 16
  // 16 groups of 4 rounds make the 64 rounds. Slot g % 4 holds group g-4 until it is overwritten
  // with group g.
  for (int g = 0; g < 16; ++g) {
    if (g < 4) {
      // The first four groups come straight from the block, byte-swapped into big-endian words.
      w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * g)), byteSwap);
    } else {
      // For g of 4 or more, the slots hold groups g-4, g-3, g-2 and g-1. The align takes the four
      // words starting one past group g-2, which supplies the schedule's w[i-7] terms.
      const __m128i sum = _mm_add_epi32(_mm_sha256msg1_epu32(w[g % 4], w[(g + 1) % 4]),
                                        _mm_alignr_epi8(w[(g + 3) % 4], w[(g + 2) % 4], 4));
      w[g % 4] = _mm_sha256msg2_epu32(sum, w[(g + 3) % 4]);
    }
    __m128i message = _mm_add_epi32(w[g % 4], _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kSha256Round[4 * g])));
    // Each round instruction does two rounds using the low two message words. The 0x0E shuffle
    // moves the upper two words down for the next two rounds.
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
    message = _mm_shuffle_epi32(message, 0x0E);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
  }

  // The feed-forward addition, then the inverse regrouping back to the state's word order.
  abef = _mm_add_epi32(abef, abefBefore);
  cdgh = _mm_add_epi32(cdgh, cdghBefore);
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
  return true;
}

#else

// Builds for other processors always take the plain path.
bool Sha256CompressByInstructions(std::array<uint32_t, 8>&, const uint8_t*) { return false; }

#endif

void Sha256::Compress(const uint8_t block[kBlockSize]) {
  if (!Sha256CompressByInstructions(h_, block)) Sha256CompressPlain(h_, block);
}

// A partial block is filled first. Whole blocks are then compressed straight from the input, and
// only the tail is copied. Example: with 60 bytes buffered and 10 arriving, 4 complete the
// buffered block and 6 stay buffered.
void Sha256::Update(const void* data, size_t length) {
  if (length == 0) return;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  totalBytes_ += length;
  if (buffered_ > 0) {
    const size_t take = std::min(length, kBlockSize - buffered_);
    std::memcpy(buffer_.data() + buffered_, in, take);
    buffered_ += take;
    in += take;
    length -= take;
    if (buffered_ < kBlockSize) return;
    Compress(buffer_.data());
    buffered_ = 0;
  }
  for (; length >= kBlockSize; in += kBlockSize, length -= kBlockSize) Compress(in);
  if (length > 0) std::memcpy(buffer_.data(), in, length);
  buffered_ = length;
}

// Leaves the object reset, ready for a new message.
std::array<uint8_t, Sha256::kDigestSize> Sha256::Final() {
  // Read before the padding Updates below, which add to totalBytes_ as well.
  const uint64_t totalBits = totalBytes_ * 8;
  // Padding: a one bit, zeros up to 56 bytes into a block, the bit length.
  uint8_t padding[kBlockSize + 8] = {0x80};
  // With 10 bytes buffered, 46 padding bytes reach 56, and the 8 length bytes then complete the
  // block. With 60 buffered, 60 bytes reach 56 into the next block. The most ever taken is 64,
  // within the 72-byte array.
  const size_t padLength = (buffered_ < 56 ? 56 : 120) - buffered_;
  uint8_t lengthBytes[8];
  StoreBigEndian32(static_cast<uint32_t>(totalBits >> 32), lengthBytes);
  StoreBigEndian32(static_cast<uint32_t>(totalBits), lengthBytes + 4);
  Update(padding, padLength);
  Update(lengthBytes, sizeof lengthBytes);

  std::array<uint8_t, kDigestSize> digest;
  for (size_t i = 0; i < h_.size(); ++i) StoreBigEndian32(h_[i], digest.data() + 4 * i);
  *this = Sha256();
  return digest;
}

// ---------------------------------------------------------------------------
// PBKDF2-HMAC-SHA256

namespace {

// HMAC-SHA256 with the key's inner and outer pads absorbed once, so each of
// the many PBKDF2 iterations costs two compressions per hash, not four.
class HmacSha256 {
 public:
  // A key over 64 bytes is replaced by its 32-byte hash. Shorter keys, and that hash, are
  // zero-filled to a block because `block` is value-initialized.
  explicit HmacSha256(const std::string& key) {
    std::array<uint8_t, Sha256::kBlockSize> block{};
    if (key.size() > Sha256::kBlockSize) {
      Sha256 keyHash;
      keyHash.Update(key.data(), key.size());
      const auto digest = keyHash.Final();
      std::copy(digest.begin(), digest.end(), block.begin());
    } else {
      std::copy(key.begin(), key.end(), block.begin());
    }
    std::array<uint8_t, Sha256::kBlockSize> pad;
    for (size_t i = 0; i < pad.size(); ++i) pad[i] = block[i] ^ 0x36;
    // Each pad is exactly one block, so Update compresses it at once, and both objects hold a
    // finished state with an empty buffer.
    inner_.Update(pad.data(), pad.size());
    for (size_t i = 0; i < pad.size(); ++i) pad[i] = block[i] ^ 0x5C;
    outer_.Update(pad.data(), pad.size());
  }

  // The MAC of the concatenation of two pieces (either may be empty).
  std::array<uint8_t, Sha256::kDigestSize> Mac(const uint8_t* first, size_t firstLength,
                                               const uint8_t* second, size_t secondLength) const {
    // The absorbed states are copied, which keeps Mac const and leaves inner_ and outer_ ready for
    // the next call.
    Sha256 inner = inner_;
    inner.Update(first, firstLength);
    inner.Update(second, secondLength);
    const auto innerDigest = inner.Final();
    Sha256 outer = outer_;
    outer.Update(innerDigest.data(), innerDigest.size());
    return outer.Final();
  }

 private:
  Sha256 inner_;
  Sha256 outer_;
};

}  // namespace

void Pbkdf2HmacSha256(const std::string& password, const uint8_t* salt, size_t saltLength,
                      uint32_t rounds, uint8_t* out, size_t outLength) {
  // Zero rounds would leave no first MAC to start from.
  if (rounds == 0) throw std::invalid_argument("PBKDF2 needs at least one round");
  const HmacSha256 hmac(password);
  // Output blocks are numbered from 1 and the index is appended big-endian after the salt. For
  // outLength 48, block 1 gives 32 bytes and block 2 gives the remaining 16.
  for (uint32_t blockIndex = 1; outLength > 0; ++blockIndex) {
    uint8_t indexBytes[4];
    StoreBigEndian32(blockIndex, indexBytes);
    auto u = hmac.Mac(salt, saltLength, indexBytes, sizeof indexBytes);
    auto t = u;
    // U1 is the MAC of salt and index, and each later U is the MAC of the one before. T is the XOR
    // of all of them.
    for (uint32_t round = 1; round < rounds; ++round) {
      u = hmac.Mac(u.data(), u.size(), nullptr, 0);
      for (size_t i = 0; i < t.size(); ++i) t[i] ^= u[i];
    }
    const size_t take = std::min(outLength, t.size());
    std::memcpy(out, t.data(), take);
    out += take;
    outLength -= take;
  }
}

}  // namespace tabledb
