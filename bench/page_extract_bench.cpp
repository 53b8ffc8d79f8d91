// Finding movie and frame addresses in a large page, beside grep finding the
// quoted ".swf" references of the same file, and how our time grows with the
// page size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "discovery/myfunclib.h"
#include "tests/support/TempDir.h"

namespace {

constexpr size_t kMiB = 1024 * 1024;
constexpr int kReferencesPer10MiB = 20000;

// A page of `size` bytes: ordinary markup with quoted movie references spread
// evenly (relative, absolute, mixed case, some repeated) and a few frames.
std::string generatePage(size_t size) {
  const int references = static_cast<int>(kReferencesPer10MiB * size / (10 * kMiB));
  const size_t gap = size / (references + 1);
  const std::string filler =
      "<p class=\"text\">Flash clips of the week, with <a href=\"/list/page.html\">more</a> below.</p>\n";
  std::string page = "<html><head><title>Movies</title></head><body>\n";
  page.reserve(size + 256);
  for (int i = 0; i < references; ++i) {
    const size_t until = gap * (i + 1);
    while (page.size() + filler.size() < until) page += filler;
    const std::string name = "clip" + std::to_string(i % (references / 2 + 1));
    switch (i % 4) {
      case 0: page += "<embed src=\"media/" + name + ".swf\" width=\"400\">\n"; break;
      case 1: page += "<param name='movie' value='http://www.example.com/anim/" + name + ".SWF'>\n"; break;
      case 2: page += "so.addVariable(\"m\", \"/flash/" + name + ".swf  \");\n"; break;
      default: page += "<embed src=\"Media/" + name + ".swf\">\n"; break;
    }
    if (i % 100 == 0) page += "<iframe src=\"frames/f" + std::to_string(i) + ".html\"></iframe>\n";
  }
  while (page.size() + filler.size() < size) page += filler;
  return page + "</body></html>\n";
}

// The page written once per size, for both sides to read.
class TPageFile {
 public:
  explicit TPageFile(size_t size) : name_(dir_.file("page.html")) { testsupport::WriteFileBytes(name_, generatePage(size)); }
  const std::string& name() const { return name_; }

 private:
  testsupport::TempDir dir_;
  std::string name_;
};

const TPageFile& pageFile(size_t size) {
  static const TPageFile small(kMiB), large(10 * kMiB);
  return size == kMiB ? small : large;
}

// The whole file in one read, as grep gets it.
std::string readWhole(const std::string& fileName) {
  std::string bytes;
  if (FILE* file = std::fopen(fileName.c_str(), "rb")) {
    std::fseek(file, 0, SEEK_END);
    bytes.resize(static_cast<size_t>(std::ftell(file)));
    std::fseek(file, 0, SEEK_SET);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
  }
  return bytes;
}

// Reading the file and finding everything in it, as a scan round does.
double extractOnce(const std::string& fileName) {
  const auto start = std::chrono::steady_clock::now();
  const std::string page = readWhole(fileName);
  std::vector<std::string> movies;
  std::vector<std::string> frames = extractPageUrls(page, "http://www.example.com/dir/index.html?s=1", movies);
  benchmark::DoNotOptimize(movies.data());
  benchmark::DoNotOptimize(frames.data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PageExtract10MiBOurs(benchmark::State& state) {
  const std::string& file = pageFile(10 * kMiB).name();
  for (auto _ : state) extractOnce(file);
}

void BM_PageExtract10MiBPeer(benchmark::State& state) {
  const std::string command =
      "LC_ALL=C grep -oiE \"[\\\"'][^\\\"']*\\.swf *[\\\"']\" '" + pageFile(10 * kMiB).name() + "' > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("grep failed");
}

// ours = the 10 MiB time, peer = ten times the 1 MiB time: linear work
// gives a ratio near 1.
void BM_PageExtractScalingOurs(benchmark::State& state) {
  const std::string& file = pageFile(10 * kMiB).name();
  for (auto _ : state) state.SetIterationTime(extractOnce(file));
}

void BM_PageExtractScalingPeer(benchmark::State& state) {
  const std::string& file = pageFile(kMiB).name();
  for (auto _ : state) state.SetIterationTime(10 * extractOnce(file));
}

}  // namespace

BENCHMARK(BM_PageExtract10MiBOurs)->Name("page_extract_10mib/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageExtract10MiBPeer)->Name("page_extract_10mib/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageExtractScalingOurs)->Name("page_extract_scaling/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PageExtractScalingPeer)->Name("page_extract_scaling/peer")->Unit(benchmark::kMillisecond)->UseManualTime();
