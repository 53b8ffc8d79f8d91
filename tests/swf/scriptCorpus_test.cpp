// The script corpus: movies with the trace output Flash Player printed for
// them, played through swfrun's code path and compared line by line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "swf/scriptRun.h"

namespace fs = std::filesystem;

namespace {

// Movies that do not pass yet, and why.
const std::map<std::string, std::string> kExpectedFailures = {
};

// Movies not run at all: they stop the test process under the sanitizers.
const std::map<std::string, std::string> kNotRun = {
};

struct Entry {
  std::string name, stratum, notes;
  int frames = 0;
};

std::vector<Entry> ReadManifest(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // the column names
  std::vector<Entry> entries;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream row(line);
    std::string cell;
    while (std::getline(row, cell, '\t')) cells.push_back(cell);
    if (cells.size() < 10) continue;
    Entry e;
    e.name = cells[1];
    e.frames = std::stoi(cells[8]);
    e.stratum = cells[9];
    e.notes = cells.size() > 14 ? cells[14] : "";
    entries.push_back(e);
  }
  return entries;
}

// Lines after turning \r\n and \r into \n; a final line end starts no line.
std::vector<std::string> SplitLines(std::string text) {
  std::string unified;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      unified.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      unified.push_back(text[i]);
    }
  }
  std::vector<std::string> lines;
  std::stringstream in(unified);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Where the notes allow it, numbers may differ by epsilon: on lines that are
// a number alone (bare_numbers), or at any number (patterns), the rest exact.
struct Approx {
  double epsilon = -1;
  bool bare = false;
};

Approx ApproxOf(const std::string& notes) {
  Approx a;
  std::smatch m;
  if (std::regex_search(notes, m, std::regex(R"(approx\(epsilon=([^,]+),(\w+)\))"))) {
    a.epsilon = std::stod(m[1]);
    a.bare = m[2] == "bare_numbers";
  }
  return a;
}

bool SameLine(const std::string& ours, const std::string& theirs, const Approx& approx) {
  if (ours == theirs) return true;
  if (approx.epsilon < 0) return false;
  static const std::regex number(R"([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?|NaN|-?Infinity)");
  if (approx.bare) {
    if (!std::regex_match(ours, number) || !std::regex_match(theirs, number)) return false;
    return std::fabs(std::stod(ours) - std::stod(theirs)) <= approx.epsilon;
  }
  std::sregex_iterator a(ours.begin(), ours.end(), number), b(theirs.begin(), theirs.end(), number), end;
  size_t atA = 0, atB = 0;
  for (; a != end && b != end; ++a, ++b) {
    if (ours.compare(atA, a->position() - atA, theirs, atB, b->position() - atB) != 0) return false;
    if (std::fabs(std::stod(a->str()) - std::stod(b->str())) > approx.epsilon && a->str() != b->str()) return false;
    atA = a->position() + a->length();
    atB = b->position() + b->length();
  }
  return a == end && b == end && ours.compare(atA, std::string::npos, theirs, atB, std::string::npos) == 0;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(ScriptCorpus, MoviesTraceWhatFlashPlayerTraced) {
  const fs::path corpus = fs::path(REELKEEP_CORPUS_DIR) / "swf-avm1";
  if (!fs::exists(corpus / "MANIFEST.tsv")) GTEST_SKIP() << "no corpus at " << corpus;
  std::map<std::string, std::pair<int, int>> strata;  // passes, movies
  int passes = 0, total = 0;
  for (const Entry& e : ReadManifest(corpus / "MANIFEST.tsv")) {
    const fs::path dir = corpus / "dev" / e.name;
    auto& [stratumPasses, stratumTotal] = strata[e.stratum];
    ++stratumTotal;
    ++total;
    if (const auto skipped = kNotRun.find(e.name); skipped != kNotRun.end()) {
      std::printf("%-40s %-10s not run (%s)\n", e.name.c_str(), e.stratum.c_str(), skipped->second.c_str());
      continue;
    }
    std::shared_ptr<const swf::Document> movie = swf::LoadDocument(ReadText(dir / "test.swf"));
    std::string output;
    if (movie->header.ok())
      swf::RunMovie(movie, e.frames, [&](const std::string& line) { output += line + "\n"; });
    const std::vector<std::string> ours = SplitLines(output), theirs = SplitLines(ReadText(dir / "output.txt"));
    const Approx approx = ApproxOf(e.notes);
    bool pass = ours.size() == theirs.size();
    size_t firstDiff = 0;
    for (; pass && firstDiff < ours.size(); ++firstDiff)
      if (!SameLine(ours[firstDiff], theirs[firstDiff], approx)) pass = false;
    if (pass) ++stratumPasses, ++passes;
    const auto expected = kExpectedFailures.find(e.name);
    std::printf("%-40s %-10s %s\n", e.name.c_str(), e.stratum.c_str(),
                pass ? "pass" : expected != kExpectedFailures.end() ? ("expected failure (" + expected->second + ")").c_str() : "FAIL");
    if (expected == kExpectedFailures.end())
      EXPECT_TRUE(pass) << e.name << ": " << ours.size() << " lines, Flash Player printed " << theirs.size();
  }
  for (const auto& [stratum, counts] : strata)
    std::printf("stratum %-10s %3d of %3d pass\n", stratum.c_str(), counts.first, counts.second);
  std::printf("script corpus: %d of %d pass\n", passes, total);
}
