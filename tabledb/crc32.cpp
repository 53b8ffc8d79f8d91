#include "tabledb/crc32.h"

#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define REELKEEP_CRC_FOLDING 1
#endif

namespace tabledb {
namespace {

uint32_t ZlibCrc(uint32_t crc, const uint8_t* data, size_t length) {
  return static_cast<uint32_t>(::crc32_z(crc, data, length));
}

#ifdef REELKEEP_CRC_FOLDING

constexpr size_t kFoldFrom = 64;  // bytes; shorter runs go to zlib

#define REELKEEP_CLMUL __attribute__((target("pclmul,sse4.1")))

REELKEEP_CLMUL inline __m128i load(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// The two halves of `a`, each times its half of `k`, folded onto `b`.
REELKEEP_CLMUL inline __m128i fold(__m128i a, __m128i k, __m128i b) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11)), b);
}

// Folds 16-byte blocks with carry-less multiplies (Intel, "Fast CRC
// Computation for Generic Polynomials Using PCLMULQDQ Instruction", 2009),
// four lanes at a time, then reduces to 32 bits by Barrett's method. The
// constants are x^n mod P for the bit-reflected CRC-32 polynomial P.
// `length` is at least kFoldFrom and a multiple of 16; `state` is the CRC
// register (the CRC without its final inversion).
REELKEEP_CLMUL uint32_t Fold(uint32_t state, const uint8_t* data, size_t length) {
  alignas(16) static const uint64_t kFold4[] = {0x0154442bd4, 0x01c6e41596};  // x^(4*128+32), x^(4*128-32)
  alignas(16) static const uint64_t kFold1[] = {0x01751997d0, 0x00ccaa009e};  // x^(128+32), x^(128-32)
  alignas(16) static const uint64_t kFold64[] = {0x0163cd6124, 0};            // x^64
  alignas(16) static const uint64_t kBarrett[] = {0x01db710641, 0x01f7011641};  // P, floor(x^64 / P)
  __m128i x1 = _mm_xor_si128(load(data), _mm_cvtsi32_si128(static_cast<int>(state)));
  __m128i x2 = load(data + 16), x3 = load(data + 32), x4 = load(data + 48);
  data += 64;
  length -= 64;
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold4));
  for (; length >= 64; data += 64, length -= 64) {
    x1 = fold(x1, k, load(data));
    x2 = fold(x2, k, load(data + 16));
    x3 = fold(x3, k, load(data + 32));
    x4 = fold(x4, k, load(data + 48));
  }
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold1));
  x1 = fold(x1, k, x2);
  x1 = fold(x1, k, x3);
  x1 = fold(x1, k, x4);
  for (; length >= 16; data += 16, length -= 16) x1 = fold(x1, k, load(data));

  // 128 bits to 64, then Barrett's reduction to 32.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFold64));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00), _mm_srli_si128(x1, 4));
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), k, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return can;
}

#endif

}  // namespace

uint32_t Crc32(uint32_t crc, const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
#ifdef REELKEEP_CRC_FOLDING
  if (length >= kFoldFrom && CanFold()) {
    const size_t folded = length & ~size_t{15};
    crc = ~Fold(~crc, bytes, folded);
    bytes += folded;
    length -= folded;
  }
#endif
  return ZlibCrc(crc, bytes, length);
}

}  // namespace tabledb
