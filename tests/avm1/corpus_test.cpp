// The language movies of the shared corpus (strata core and builtins)
// through the VM on a bare timeline, against the trace Flash Player printed.
// This runner has no display list, so it reports: each movie that differs
// with its first differing line, and the pass counts per stratum. The gate
// on the whole corpus is the player's corpus test; here every movie must
// run to its end without a fault (the native tree runs under ASan/UBSan).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/avm1/movieRunner.h"
#include "tests/support/TextLines.h"

namespace fs = std::filesystem;

namespace {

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
    const std::vector<std::string> expected = testsupport::SplitLines(ReadFile(movie / "output.txt"));
    const bool pass = run.lines == expected;
    auto& [passes, total] = strata[stratum];
    passes += pass;
    ++total;
    if (only) {
      for (const std::string& line : run.lines) std::printf("%s\n", line.c_str());
      continue;
    }
    EXPECT_TRUE(run.loaded) << name;
    if (!pass) {
      size_t at = 0;
      while (at < run.lines.size() && at < expected.size() && run.lines[at] == expected[at]) ++at;
      std::printf("differs: %s line %zu: \"%s\", Flash Player printed \"%s\"\n", name.c_str(), at + 1,
                  at < run.lines.size() ? run.lines[at].c_str() : "<none>",
                  at < expected.size() ? expected[at].c_str() : "<none>");
    }
  }
  for (const auto& [stratum, counts] : strata)
    std::printf("avm1 corpus %s: %d of %d pass\n", stratum.c_str(), counts.first, counts.second);
}
