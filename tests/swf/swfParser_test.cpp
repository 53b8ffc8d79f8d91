/*
 * Checks ParseSwf against movies that MakeSwf writes from a MoviePlan. A table of plans tests that
 * the header fields, the background and the counted ShowFrames come back as planned. A second
 * table tests that non-movies and broken headers get the expected SwfStatus. Further tests cut a
 * movie at every length, make one tag overrun the data, and shorten the announced length of a
 * compressed body, each checking what is still reported and that complete stays false where the
 * data ends early.
 */
#include "swf/swfParser.h"

#include <gtest/gtest.h>

#include "tests/swf/swfBuilder.h"

using namespace swf;
using moviecontroltest::MakeSwf;
using moviecontroltest::MoviePlan;

TEST(SwfParser, ReadsHeaderBackgroundAndFramesOfMadeMovies) {
  struct Case { const char* name; MoviePlan shape; };
  // Fields go in MoviePlan order: width, height, frameRate, frameCount, showFrames, background,
  // compressed, longTags, frameTags. The last case announces 120 frames in the header but writes
  // only 7 ShowFrame tags, so the two counts must be read separately.
  const Case cases[] = {
      {"plain", {200, 100, 12 << 8, 10, -1, 0x336699, false, false, {}}},
      {"compressed", {550, 400, 0x1880, 41, -1, 0xff0000, true, false, {}}},
      {"long tag headers", {32, 32, 1 << 8, 3, -1, 0x000001, false, true, {}}},
      {"count differs from ShowFrames", {64, 48, 30 << 8, 120, 7, 0xfefefe, true, false, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = MakeSwf(c.shape);
    const SwfMovie movie = ParseSwf(file);
    ASSERT_EQ(movie.status, SwfStatus::Ok);
    EXPECT_EQ(movie.compression, c.shape.compressed ? SwfCompression::Zlib : SwfCompression::None);
    EXPECT_EQ(movie.version, 10);
    // The stage is stored in twips, 20 to the pixel, so a 200-pixel width reads back as 4000.
    EXPECT_EQ(movie.frameSize.Width(), c.shape.widthPixels * 20);
    EXPECT_EQ(movie.frameSize.Height(), c.shape.heightPixels * 20);
    EXPECT_EQ(movie.frameRate, c.shape.frameRate);
    EXPECT_EQ(movie.frameCount, c.shape.frameCount);
    EXPECT_TRUE(movie.hasBackground);
    EXPECT_EQ(movie.background, static_cast<uint32_t>(c.shape.background));
    // A showFrames of -1 means MakeSwf writes one ShowFrame per announced frame, so the
    // expectation falls back to frameCount.
    EXPECT_EQ(movie.showFrames, static_cast<uint32_t>(c.shape.showFrames < 0 ? c.shape.frameCount : c.shape.showFrames));
    EXPECT_TRUE(movie.complete);
    // Only a plain file's byte count is checked here; a compressed file's bytes are not the bytes
    // of the movie it unpacks to.
    if (!c.shape.compressed) {
      EXPECT_EQ(movie.fileLength, file.size());
    }
  }
}

TEST(SwfParser, FrameRateAndMissingBackground) {
  MoviePlan shape;
  shape.frameRate = 0x1880;  // 24.5 frames a second
  shape.background = -1;
  const SwfMovie movie = ParseSwf(MakeSwf(shape));
  ASSERT_TRUE(movie.ok());
  EXPECT_DOUBLE_EQ(movie.FramesPerSecond(), 24.5);
  EXPECT_FALSE(movie.hasBackground);
}

TEST(SwfParser, RefusesWhatIsNotAMovie) {
  struct Case { const char* name; std::string bytes; SwfStatus expected; };
  // The signature is recognised but this body kind is not read, so the expected status is
  // Unsupported rather than NotAMovie.
  const std::string lzma = std::string("ZWS\x0d", 4) + std::string(40, '\x5d');
  const Case cases[] = {
      {"empty", "", SwfStatus::NotAMovie},
      {"short", "FWS", SwfStatus::NotAMovie},
      {"picture", "GIF89a\x01\x00\x01\x00", SwfStatus::NotAMovie},
      {"lower-case signature", "fws\x0a\x10\x00\x00\x00", SwfStatus::NotAMovie},
      {"LZMA body", lzma, SwfStatus::Unsupported},
      {"header without body", std::string("FWS\x0a\x08\x00\x00\x00", 8), SwfStatus::Damaged},
      {"zlib body that is not zlib", std::string("CWS\x0a\x40\x00\x00\x00", 8) + "not deflate data at all",
       SwfStatus::Damaged},
      {"wide RECT cut short", std::string("FWS\x0a\x20\x00\x00\x00\xff\xff\xff", 11), SwfStatus::Damaged},
  };
  // With a 0xff first byte, the RECT's 5-bit width field asks for 31 bits per edge, 5 + 4 * 31 =
  // 129 bits, far more than the three bytes given, hence Damaged.
  for (const Case& c : cases) EXPECT_EQ(ParseSwf(c.bytes).status, c.expected) << c.name;
}

TEST(SwfParser, CutFilesGiveTheHeaderAndTheFramesSoFar) {
  MoviePlan shape;
  shape.frameCount = 20;
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    shape.compressed = compressed;
    const std::string file = MakeSwf(shape);
    uint32_t lastShowFrames = 0;
    // Every prefix is tried, from the empty file up to one byte short of the whole.
    for (size_t length = 0; length < file.size(); ++length) {
      const SwfMovie movie = ParseSwf(std::string_view(file).substr(0, length));
      // A cut zlib stream may still hold the whole body: only its checksum is missing.
      if (!compressed) {
        // A plain prefix always lacks at least the End tag, so it can never count as complete.
        EXPECT_FALSE(movie.complete) << length;
      }
      if (!movie.ok()) continue;
      EXPECT_EQ(movie.frameCount, 20);
      // More bytes can only reveal more frames, so the count read so far never drops as the cut
      // moves later.
      EXPECT_GE(movie.showFrames, lastShowFrames);
      lastShowFrames = movie.showFrames;
    }
    // Some prefix must have been readable far enough to count a frame, or the loop tested only
    // failures.
    EXPECT_GT(lastShowFrames, 0u);
  }
}

TEST(SwfParser, TagLongerThanTheDataStopsTheWalk) {
  std::string file = MakeSwf(MoviePlan{});
  // Replace the End tag by a long-header tag claiming four gigabytes.
  file.resize(file.size() - 2);
  // The header 0x007f carries 63 in its 6-bit length, which marks the long form, so the next four
  // bytes give the length; "xy" leaves only two body bytes, far short of it.
  file += std::string("\x7f\x00\xff\xff\xff\xff", 6) + "xy";
  const SwfMovie movie = ParseSwf(file);
  ASSERT_TRUE(movie.ok());
  // The ten ShowFrames before the overrunning tag are still counted.
  EXPECT_EQ(movie.showFrames, 10u);
  EXPECT_FALSE(movie.complete);
}

TEST(SwfParser, CompressedBodyStopsAtTheAnnouncedLength) {
  MoviePlan shape;
  shape.compressed = true;
  shape.frameCount = 50;
  std::string file = MakeSwf(shape);
  // The length at bytes 4 to 7 is little-endian and counts the 8-byte header, so 24 leaves 16 body
  // bytes to read.
  file[4] = 8 + 16;  // the length covers the header fields and a few tags only
  file[5] = file[6] = file[7] = 0;
  const SwfMovie movie = ParseSwf(file);
  ASSERT_TRUE(movie.ok());
  // The header's frame count is still read in full; only the tag walk is cut short.
  EXPECT_EQ(movie.frameCount, 50);
  EXPECT_LT(movie.showFrames, 50u);
}
