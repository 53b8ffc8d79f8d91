// The renderer against the reference pictures of the shared movie corpus.
//
// Every listed movie is drawn as its row says (viewport, frames, quality) and
// compared channel by channel. "pass" keeps the row's own tolerances; "close"
// has at least 99% of channels within 24. A movie we cannot draw yet stays in
// kExpectedFailures with the reason; any other movie must pass or be close.
// Real-world movies must all draw without a fault (the native tree runs
// under ASan and UBSan).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "swf/png.h"
#include "swf/player.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Movies listed here are not asserted; the reason is printed only when they neither pass nor come
// close.
const std::map<std::string, std::string> kExpectedFailures = {
    {"filter-drop-shadow-angles", "shadow edges fall up to a pixel from the reference's"},
    {"text-style-changes-in-html", "glyphs fall up to a pixel from the reference's along the lines"},
    {"gradient-radial-same-ratios", "stops sharing a ratio fall a pixel from where the reference has them"},
};

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) out.push_back(part);
  // getline drops an empty final field, so a trailing separator adds it back: "a\tb\t" gives {"a",
  // "b", ""}. Empty text gives no parts.
  if (!text.empty() && text.back() == sep) out.emplace_back();
  return out;
}

// A check passes when at most maxOutliers channels differ by more than tolerance.
struct Check {
  int tolerance;
  long maxOutliers;
};

struct Shot {
  std::string file;
  int frame;
  std::vector<Check> checks;
};

struct Row {
  std::string name;
  int width = 0, height = 0;
  swf::Quality quality = swf::Quality::High;
  std::vector<Shot> shots;
};

std::vector<Row> ReadManifest(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> head = Split(line, '\t');
  auto column = [&](const char* name) {
    for (size_t i = 0; i < head.size(); ++i)
      if (head[i] == name) return i;
    // A missing column is a test failure, and index 0 stands in for it.
    ADD_FAILURE() << "no column " << name;
    return size_t{0};
  };
  const size_t name = column("name"), w = column("stage_w"), h = column("stage_h"), images = column("images"),
               tol = column("tolerance"), outl = column("max_outliers"), quality = column("quality");
  std::vector<Row> rows;
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = Split(line, '\t');
    // Rows too short to hold the quality column, such as blank lines, are skipped.
    if (cells.size() <= quality) continue;
    Row row;
    row.name = cells[name];
    row.width = std::atoi(cells[w].c_str());
    row.height = std::atoi(cells[h].c_str());
    row.quality = cells[quality] == "low" ? swf::Quality::Low : swf::Quality::High;
    // Each list holds one ';'-separated entry per shot; a shot past the end of the tolerance or
    // outlier list reuses that list's last entry.
    const auto shots = Split(cells[images], ';'), tols = Split(cells[tol], ';'), outs = Split(cells[outl], ';');
    for (size_t i = 0; i < shots.size(); ++i) {
      Shot shot;
      // The file is taken up to '=' and the frame from after the last ':'.
      const size_t eq = shots[i].find('='), colon = shots[i].rfind(':');
      shot.file = shots[i].substr(0, eq);
      shot.frame = std::atoi(shots[i].substr(colon + 1).c_str());
      const auto t = Split(i < tols.size() ? tols[i] : tols.back(), '/');
      const auto o = Split(i < outs.size() ? outs[i] : outs.back(), '/');
      for (size_t k = 0; k < t.size(); ++k)
        shot.checks.push_back(Check{std::atoi(t[k].c_str()), std::atol(o[std::min(k, o.size() - 1)].c_str())});
      row.shots.push_back(shot);
    }
    rows.push_back(row);
  }
  return rows;
}

struct Comparison {
  bool pass = true;
  double within24 = 0;  // share of channels within 24
};

Comparison Compare(const swf::Image& ours, const swf::Image& reference, const std::vector<Check>& checks) {
  Comparison result;
  // Pictures of different sizes fail outright, with within24 left at 0.
  if (ours.width != reference.width || ours.height != reference.height) {
    result.pass = false;
    return result;
  }
  std::vector<long> outliers(checks.size(), 0);
  long near = 0;
  // Every byte counts, alpha included. Diffs 0, 10, 30 and 50 against a check {24, 1} give 2
  // outliers, so it fails, with within24 at 0.5.
  for (size_t i = 0; i < ours.rgba.size(); ++i) {
    const int diff = std::abs(ours.rgba[i] - reference.rgba[i]);
    if (diff <= 24) ++near;
    for (size_t k = 0; k < checks.size(); ++k)
      if (diff > checks[k].tolerance) ++outliers[k];
  }
  for (size_t k = 0; k < checks.size(); ++k)
    if (outliers[k] > checks[k].maxOutliers) result.pass = false;
  result.within24 = ours.rgba.empty() ? 0 : static_cast<double>(near) / ours.rgba.size();
  return result;
}

// The corpus path is fixed at build time by the REELKEEP_CORPUS_DIR macro.
fs::path CorpusDir() { return fs::path(REELKEEP_CORPUS_DIR); }

}  // namespace

TEST(SwfCorpus, MoviesMatchTheirReferencePictures) {
  const fs::path visual = CorpusDir() / "swf-visual";
  if (!fs::exists(visual / "MANIFEST.tsv")) GTEST_SKIP() << "no corpus at " << visual;
  const char* keep = std::getenv("REELKEEP_CORPUS_OUT");  // where to leave our pictures, for a look
  int passes = 0, close = 0, total = 0;
  for (const Row& row : ReadManifest(visual / "MANIFEST.tsv")) {
    const fs::path dir = visual / "dev" / row.name;
    ++total;
    std::shared_ptr<const swf::Document> movie = swf::LoadDocument(testsupport::ReadFileBytes((dir / "test.swf").string()));
    ASSERT_TRUE(movie->header.ok()) << row.name;
    swf::Player player(movie);
    int ticks = 0;
    bool pass = true, near = true;
    double worst = 1;
    std::vector<Shot> shots = row.shots;
    // The player only moves forward, so shots are taken in frame order; stable_sort keeps manifest
    // order for equal frames. Frame 3 means three ticks before rendering.
    std::stable_sort(shots.begin(), shots.end(), [](const Shot& a, const Shot& b) { return a.frame < b.frame; });
    for (const Shot& shot : shots) {
      for (; ticks < shot.frame; ++ticks) player.Tick();  // a shot's frame is its tick
      swf::Image ours;
      ours.width = row.width;
      ours.height = row.height;
      player.Render(ours, row.quality);
      swf::Unpremultiply(ours);
      swf::Image reference;
      ASSERT_EQ(swf::ReadPng((dir / shot.file).string(), reference), "") << row.name;
      const Comparison c = Compare(ours, reference, shot.checks);
      pass = pass && c.pass;
      // Close needs every shot at 99% or more; worst keeps the lowest share for the printout.
      near = near && c.within24 >= 0.99;
      worst = std::min(worst, c.within24);
      if (keep) swf::WritePng((fs::path(keep) / (row.name + "-" + shot.file)).string(), ours);
    }
    const auto expected = kExpectedFailures.find(row.name);
    std::string verdict = pass ? "pass" : near ? "close" : "FAIL";
    if (pass) ++passes;
    else if (near) ++close;
    // Only a real failure is relabelled, so a listed movie that passes or is close prints as such.
    if (!pass && !near && expected != kExpectedFailures.end()) verdict = "expected failure (" + expected->second + ")";
    std::printf("%-32s %-10s %6.2f%% of channels within 24\n", row.name.c_str(), verdict.c_str(), worst * 100);
    // Only movies outside kExpectedFailures can fail the test.
    if (expected == kExpectedFailures.end()) {
      EXPECT_TRUE(pass || near) << row.name << " is neither passing nor close";
    }
  }
  std::printf("corpus: %d strict passes, %d close, %d movies\n", passes, close, total);
}

// A still picture drawn again is the same, though the renderer keeps the
// coverage of shapes it drew twice at one place and paints it from then on.
TEST(SwfCorpus, DrawingAgainGivesTheSamePicture) {
  const fs::path visual = CorpusDir() / "swf-visual";
  if (!fs::exists(visual / "MANIFEST.tsv")) GTEST_SKIP() << "no corpus at " << visual;
  for (const Row& row : ReadManifest(visual / "MANIFEST.tsv")) {
    std::shared_ptr<const swf::Document> movie =
        swf::LoadDocument(testsupport::ReadFileBytes((visual / "dev" / row.name / "test.swf").string()));
    swf::Player player(movie);
    // One tick, then the first picture; the renders after it must match it byte for byte, before
    // any Unpremultiply.
    player.Tick();
    swf::Image first, again;
    first.width = again.width = row.width;
    first.height = again.height = row.height;
    player.Render(first, row.quality);
    for (int i = 0; i < 2; ++i) player.Render(again, row.quality);  // seen twice, then painted from what was kept
    EXPECT_TRUE(first.rgba == again.rgba) << row.name;
  }
}

TEST(SwfCorpus, RealMoviesDrawWithoutFault) {
  const fs::path real = CorpusDir() / "swf-real";
  if (!fs::exists(real)) GTEST_SKIP() << "no corpus at " << real;
  int drawn = 0;
  for (const auto& entry : fs::recursive_directory_iterator(real)) {
    if (entry.path().extension() != ".swf") continue;
    std::shared_ptr<const swf::Document> movie = swf::LoadDocument(testsupport::ReadFileBytes(entry.path().string()));
    swf::Image picture;
    // Frame 1 at 550 by 400; 550 * 400 * 4 is 880000 RGBA bytes.
    EXPECT_TRUE(swf::RenderMovieFrame(movie, 1, 550, 400, swf::Quality::High, picture)) << entry.path();
    EXPECT_EQ(picture.rgba.size(), 550u * 400 * 4);
    ++drawn;
  }
  // At least ten movies must be drawn, so a folder that holds few or no movies does not pass
  // unnoticed.
  EXPECT_GE(drawn, 10);
}
