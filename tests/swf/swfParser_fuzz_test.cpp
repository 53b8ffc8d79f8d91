// Deterministic fuzzing of the SWF reader: mangled movies, plain and behind
// zlib, must come back with some status and never be read out of bounds (the
// native tree runs this under AddressSanitizer).
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "swf/swfParser.h"
#include "tests/swf/swfBuilder.h"

using namespace swf;
using moviecontroltest::MakeSwf;
using moviecontroltest::MoviePlan;

namespace {

std::string Mangle(std::string bytes, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 6);
  for (int i = 0; i < edits && !bytes.empty(); ++i) {
    const size_t at = random() % bytes.size();
    switch (random() % 5) {
      case 0: bytes[at] = static_cast<char>(random()); break;
      case 1: bytes[at] = static_cast<char>(bytes[at] ^ (1 << random() % 8)); break;
      case 2: bytes.resize(at); break;
      case 3: bytes.insert(at, std::string(1 + random() % 8, static_cast<char>(0xff))); break;
      default: bytes[at] = static_cast<char>(0x3f | (random() % 4) << 6); break;  // long tag header
    }
  }
  return bytes;
}

// A plain movie mangled after its 8-byte header, then compressed whole, so
// the mangled tags are reached behind a valid zlib stream.
std::string Recompress(const std::string& plain) {
  if (plain.size() < 8) return plain;
  std::vector<Bytef> packed(compressBound(plain.size() - 8));
  uLongf size = packed.size();
  compress(packed.data(), &size, reinterpret_cast<const Bytef*>(plain.data() + 8), plain.size() - 8);
  return "CWS" + plain.substr(3, 5) + std::string(reinterpret_cast<const char*>(packed.data()), size);
}

}  // namespace

TEST(SwfParserFuzz, MangledMoviesAreReadWithinTheirBytes) {
  std::vector<std::string> seeds;
  for (bool longTags : {false, true}) {
    MoviePlan shape;
    shape.longTags = longTags;
    seeds.push_back(MakeSwf(shape));
    shape.compressed = true;
    seeds.push_back(MakeSwf(shape));
  }
  std::mt19937 random(20261213);
  int readable = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string& seed = seeds[random() % seeds.size()];
    std::string bytes = Mangle(seed, random);
    if (round % 4 == 0 && seed[0] == 'F') bytes = Recompress(bytes);
    const SwfMovie movie = ParseSwf(bytes);
    if (movie.ok()) {
      ++readable;
      EXPECT_LE(movie.showFrames, kMaxBodyBytes / 2);
    }
  }
  EXPECT_GT(readable, 1000);  // the runner reaches the tag walk, not only the signature check
}
