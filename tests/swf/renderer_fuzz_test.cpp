// Deterministic fuzzing of the decoder, the timeline and the renderer:
// mangled movies are decoded, played and drawn and must never fault (the
// native tree runs this under ASan and UBSan), whatever their bytes say.
// Seeds are made movies and, natively, the small movies of the shared corpus
// with their bodies inflated so that the mangling reaches the tags.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <random>
#include <vector>

#include "swf/player.h"
#include "tests/support/TempDir.h"
#include "tests/swf/swfBuilder.h"

using namespace moviecontroltest;

namespace {

#ifdef REELKEEP_CORPUS_DIR
std::string Plain(const std::string& movie) {
  swf::SwfBody body;
  const swf::SwfMovie header = swf::ReadSwfBody(movie, body);
  if (!header.ok()) return movie;
  std::string out = "FWS" + movie.substr(3, 5);
  out += body.bytes;
  return out;
}
#endif

std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  SwfSpec plan;
  plan.frameCount = 3;
  plan.frameTags[0] = {RectShape(1, 0, 0, 50, 100, 0x00ff00), RectShape(2, 0, 0, 200, 100, 0xff0000),
                       Sprite(3, {{Place(2, 1, 0, 0)}, {Move(1, 5, 5)}}), Place(1, 1, 0, 0, 3), Place(3, 2, 10, 10)};
  plan.frameTags[1] = {Move(2, 30, 30), Remove(1)};
  seeds.push_back(MakeSwf(plan));
#ifdef REELKEEP_CORPUS_DIR
  namespace fs = std::filesystem;
  const fs::path visual = fs::path(REELKEEP_CORPUS_DIR) / "swf-visual" / "dev";
  if (fs::exists(visual))
    for (const auto& entry : fs::recursive_directory_iterator(visual))
      if (entry.path().filename() == "test.swf" && fs::file_size(entry.path()) < 16384)
        seeds.push_back(Plain(testsupport::ReadFileBytes(entry.path().string())));
#endif
  return seeds;
}

std::string Mangle(std::string bytes, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 8);
  for (int i = 0; i < edits && bytes.size() > 8; ++i) {
    const size_t at = 8 + random() % (bytes.size() - 8);
    switch (random() % 6) {
      case 0: bytes[at] = static_cast<char>(random()); break;
      case 1: bytes[at] = static_cast<char>(bytes[at] ^ (1 << random() % 8)); break;
      case 2: bytes.resize(at); break;
      case 3: bytes.insert(at, std::string(1 + random() % 8, static_cast<char>(0xff))); break;
      case 4: bytes.insert(at, bytes.substr(8 + random() % (bytes.size() - 8), 1 + random() % 64)); break;
      default: bytes[at] = static_cast<char>(bytes[at] | 0x1f); break;  // large bit counts and lengths
    }
  }
  return bytes;
}

}  // namespace

TEST(SwfRendererFuzz, MangledMoviesAreDrawnWithinTheirBounds) {
  const std::vector<std::string> seeds = Seeds();
  std::mt19937 random(20261214);
  int drawn = 0;
  for (int round = 0; round < 1500; ++round) {
    std::shared_ptr<const swf::Document> movie = swf::LoadDocument(Mangle(seeds[round % seeds.size()], random));
    if (!movie->header.ok()) continue;
    EXPECT_LE(movie->edges, swf::kMaxEdgesPerMovie);
    EXPECT_LE(movie->ops, swf::kMaxOpsPerMovie + 1);
    swf::Player player(movie);
    swf::Image picture;
    picture.width = 48;
    picture.height = 36;
    for (int frame : {1, 3, 2}) {
      player.GotoFrame(frame);
      player.Render(picture, frame == 3 ? swf::Quality::Low : swf::Quality::High);
    }
    EXPECT_EQ(picture.rgba.size(), 48u * 36 * 4);
    ++drawn;
  }
  EXPECT_GT(drawn, 500);
}

TEST(SwfRendererFuzz, AHugeStageIsDrawnAtThePictureSize) {
  SwfSpec plan;
  plan.widthPixels = 8000;  // an 8000 x 8000 stage with a square in its middle
  plan.heightPixels = 8000;
  plan.frameTags[0] = {RectShape(1, 3900, 3900, 4100, 4100, 0xff0000), Place(1, 1, 0, 0)};
  swf::Image picture;
  ASSERT_TRUE(swf::RenderMovieFrame(swf::LoadDocument(MakeSwf(plan)), 1, 100, 100, swf::Quality::High, picture));
  EXPECT_EQ(picture.rgba.size(), 100u * 100 * 4);
  EXPECT_EQ(picture.rgba[(50 * 100 + 50) * 4], 0xff);
}
