// Blowfish in counter mode over a large buffer: ours against nettle's.
#include "tabledb/cipher.h"

#include <benchmark/benchmark.h>
#include <nettle/blowfish.h>
#include <nettle/ctr.h>

#include <cstdint>
#include <vector>

namespace {

// Each iteration ciphers 64 << 20 = 67,108,864 bytes on each side, so both sides do the same
// amount of work.
constexpr size_t kBufferSize = size_t{64} << 20;
constexpr uint8_t kKey[16] = {0x3A, 0x91, 0x07, 0xC4, 0x5E, 0x22, 0xF0, 0x6B,
                              0x18, 0xD9, 0x84, 0x4F, 0xA7, 0x3C, 0x60, 0xEE};
// The same starting counter for both sides; the peer spreads it over its counter block below.
constexpr uint64_t kCounter = 0x0123456789ABCDEF;

// The buffer is built on the first call and shared by both benchmarks. Byte i is the low 8 bits of
// i * 131 + 7, so byte 1 is 138 and byte 2 is 269 - 256 = 13.
std::vector<uint8_t>& Buffer() {
  static std::vector<uint8_t> buffer = [] {
    std::vector<uint8_t> data(kBufferSize);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + 7);
    return data;
  }();
  return buffer;
}

void BlowfishCtrOurs(benchmark::State& state) {
  auto& data = Buffer();
  const tabledb::BlowfishCtr cipher(kKey, sizeof kKey);
  for (auto _ : state) {
    // Ciphers the buffer in place, so each iteration starts from the previous one's output.
    cipher.Apply(kCounter, data.data(), data.size());
    // DoNotOptimize and ClobberMemory keep the compiler from dropping the writes that nothing
    // reads.
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  // The reported rate is iterations times 64 MiB, which makes the two sides' throughput directly
  // comparable.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BlowfishCtrPeer(benchmark::State& state) {
  auto& data = Buffer();
  blowfish_ctx ctx;
  blowfish_set_key(&ctx, sizeof kKey, kKey);
  for (auto _ : state) {
    // The counter block is rebuilt on every iteration because ctr_crypt advances it in place;
    // without this, each later iteration would start from a different counter than ours does.
    uint8_t counter[BLOWFISH_BLOCK_SIZE];
    for (int i = 0; i < BLOWFISH_BLOCK_SIZE; ++i) {
      // Most significant byte first: for i = 0 the shift is 56, so byte 0 holds bits 56 to 63 of
      // kCounter.
      counter[i] = static_cast<uint8_t>(kCounter >> (56 - 8 * i));
    }
    // The cast fits blowfish encryption to nettle's generic cipher function type; source and
    // destination are the same buffer, as on our side.
    ctr_crypt(&ctx, reinterpret_cast<nettle_cipher_func*>(nettle_blowfish_encrypt),
              BLOWFISH_BLOCK_SIZE, counter, data.size(), data.data(), data.data());
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

}  // namespace

// The names follow the "<ratio>/ours" and "<ratio>/peer" pairing, so the two runs are reported as
// one ratio.
BENCHMARK(BlowfishCtrOurs)
    ->Name("blowfish_ctr_64mib/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BlowfishCtrPeer)
    ->Name("blowfish_ctr_64mib/peer")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
