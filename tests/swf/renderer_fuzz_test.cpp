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
  MoviePlan plan;
  plan.frameCount = 3;
  plan.frameTags[0] = {RectShape(1, 0, 0, 50, 100, 0x00ff00), RectShape(2, 0, 0, 200, 100, 0xff0000),
                       Sprite(3, {{Place(2, 1, 0, 0)}, {Move(1, 5, 5)}}), Place(1, 1, 0, 0, 3), Place(3, 2, 10, 10)};
  plan.frameTags[1] = {Move(2, 30, 30), Remove(1)};
  seeds.push_back(MakeSwf(plan));
  MoviePlan text;  // a field in an embedded font, with HTML, a border and word wrap
  EditTextPlan field;
  field.flags1 = 0x80 | 0x40 | 0x20 | 0x04 | 0x01;
  field.flags2 = 0x20 | 0x08 | 0x02 | 0x01;
  field.fontId = 1;
  field.text = "<p align=\"center\"><font size=\"30\" color=\"#ff0000\">ab <b>cd</b></font></p><li>ef&amp;</li>";
  text.frameTags[0] = {BoxFont(1, "Box"), EditText(2, field), Place(2, 1, 5, 5)};
  seeds.push_back(MakeSwf(text));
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

namespace {

std::string Le(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xff);
  return out;
}

// A video stream `id` of one frame, shown `width` x `height`, and its frame.
std::string VideoTags(uint16_t id, uint8_t codec, uint16_t width, uint16_t height, const std::string& frame) {
  return Tag(60, Le(id, 2) + Le(1, 2) + Le(width, 2) + Le(height, 2) + '\0' + static_cast<char>(codec)) +
         Tag(61, Le(id, 2) + Le(0, 2) + frame);
}

// PlaceObject2 of `id` at `depth` showing video frame `ratio`.
std::string PlaceRatio(uint16_t id, uint16_t depth, uint16_t ratio) {
  return Tag(26, std::string(1, 0x16) + Le(depth, 2) + Le(id, 2) + '\0' + Le(ratio, 2));
}

// PlaceObject3 of `id` at `depth` with these filter records.
std::string PlaceFiltered(uint16_t id, uint16_t depth, const std::vector<std::string>& filters) {
  std::string body = std::string(1, 0x06) + '\x01' + Le(depth, 2) + Le(id, 2) + '\0' + static_cast<char>(filters.size());
  for (const std::string& f : filters) body += f;
  return Tag(70, body);
}

}  // namespace

// Frames whose bitstreams claim gigapixels, and filters reaching across
// thousands of pixels, are refused or drawn within the picture.
TEST(SwfRendererFuzz, LyingVideoAndHugeFiltersStayBounded) {
  // H.263: start code, version 0, reference 0, 16-bit custom size 65535 x 65535, intra.
  const std::string h263 = std::string("\x00\x00\x80\x00\xff\xff\xff\xff\x84", 9) + std::string(64, '\x55');
  // VP6 key frame of 255 x 255 macroblocks.
  const std::string vp6 = std::string("\x00\x30\xff\xff\xff\xff", 6) + std::string(64, '\x55');
  const std::string huge = Le(0xffffffffu, 4);
  const std::string blur = '\x01' + huge + huge + static_cast<char>(31 << 3);
  const std::string shadow = '\x00' + Le(0xff0000ffu, 4) + huge + huge + Le(0, 4) + huge + Le(0xffff, 2) + '\x3f';
  const std::string bevel = '\x03' + Le(0xff000000u, 4) + Le(0xffffffffu, 4) + huge + huge + Le(0, 4) + huge +
                            Le(0xffff, 2) + '\x1f';
  std::string kernel = '\x05' + std::string("\x10\x10", 2) + Le(0x3f800000, 4) + Le(0, 4);
  for (int i = 0; i < 256; ++i) kernel += Le(0x3f800000, 4);
  kernel += Le(0, 4) + '\x02';
  MoviePlan plan;
  plan.frameTags[0] = {VideoTags(1, 2, 65535, 65535, h263), VideoTags(2, 4, 4000, 4000, vp6),
                       PlaceRatio(1, 1, 0),
                       PlaceRatio(2, 2, 0),
                       RectShape(3, 20, 20, 60, 60, 0x00ff00),
                       PlaceFiltered(3, 3, {blur, shadow, bevel, kernel})};
  swf::Image picture;
  ASSERT_TRUE(swf::RenderMovieFrame(swf::LoadDocument(MakeSwf(plan)), 1, 200, 100, swf::Quality::High, picture));
  EXPECT_EQ(picture.rgba.size(), 200u * 100 * 4);
}

TEST(SwfRendererFuzz, AHugeStageIsDrawnAtThePictureSize) {
  MoviePlan plan;
  plan.widthPixels = 8000;  // an 8000 x 8000 stage with a square in its middle
  plan.heightPixels = 8000;
  plan.frameTags[0] = {RectShape(1, 3900, 3900, 4100, 4100, 0xff0000), Place(1, 1, 0, 0)};
  swf::Image picture;
  ASSERT_TRUE(swf::RenderMovieFrame(swf::LoadDocument(MakeSwf(plan)), 1, 100, 100, swf::Quality::High, picture));
  EXPECT_EQ(picture.rgba.size(), 100u * 100 * 4);
  EXPECT_EQ(picture.rgba[(50 * 100 + 50) * 4], 0xff);
}
