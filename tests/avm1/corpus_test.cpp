// The language movies of the shared corpus (strata core and builtins)
// through the VM on a bare timeline, against the trace Flash Player printed.
// A movie not in kExpectedFailures must pass.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/avm1/movieRunner.h"

namespace fs = std::filesystem;

namespace {

const std::map<std::string, std::string> kExpectedFailures = {
};

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string field;
  while (std::getline(in, field, sep)) out.push_back(field);
  return out;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Lines(std::string text) {
  std::string unified;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      unified.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      unified.push_back(text[i]);
    }
  }
  std::vector<std::string> lines = Split(unified, '\n');
  return lines;
}

}  // namespace

TEST(Avm1Corpus, LanguageMoviesPrintWhatFlashPlayerPrinted) {
  const fs::path dir = fs::path(REELKEEP_CORPUS_DIR) / "swf-avm1";
  if (!fs::exists(dir / "MANIFEST.tsv")) GTEST_SKIP() << "no corpus at " << dir;
  const char* only = std::getenv("REELKEEP_AVM1_MOVIE");  // one movie, its trace printed
  std::map<std::string, std::pair<int, int>> strata;  // passes, total
  std::vector<std::string> rows = Split(ReadFile(dir / "MANIFEST.tsv"), '\n');
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> row = Split(rows[i], '\t');
    if (row.size() < 10) continue;
    const std::string& name = row[1];
    const std::string& stratum = row[9];
    if (stratum != "core" && stratum != "builtins") continue;
    if (only && name != only) continue;
    const fs::path movie = dir / row[0] / name;
    const avm1test::MovieRun run = avm1test::RunMovie(ReadFile(movie / "test.swf"), std::atoi(row[8].c_str()));
    const std::vector<std::string> expected = Lines(ReadFile(movie / "output.txt"));
    const bool pass = run.lines == expected;
    auto& [passes, total] = strata[stratum];
    passes += pass;
    ++total;
    if (only) {
      for (const std::string& line : run.lines) std::printf("%s\n", line.c_str());
      continue;
    }
    const bool expectedToFail = kExpectedFailures.count(name) > 0;
    if (!pass && !expectedToFail) {
      size_t at = 0;
      while (at < run.lines.size() && at < expected.size() && run.lines[at] == expected[at]) ++at;
      ADD_FAILURE() << name << ": line " << at + 1 << " is \""
                    << (at < run.lines.size() ? run.lines[at] : "<none>") << "\", expected \""
                    << (at < expected.size() ? expected[at] : "<none>") << "\"";
    }
    EXPECT_FALSE(pass && expectedToFail) << name << " passes now: take it off the expected failures";
  }
  for (const auto& [stratum, counts] : strata)
    std::printf("avm1 corpus %s: %d of %d pass\n", stratum.c_str(), counts.first, counts.second);
}
