// Movies that no one here wrote (fetched by scripts/setup into build/deps/swf)
// read by our parser and by an independent one, yaswfp from Debian.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "swf/swfParser.h"
#include "tests/support/TempDir.h"

using namespace swf;

namespace {

// Checks that our parser reads the same header fields as yaswfp for every .swf file found in the
// fetched directory. A Python script is written to a temporary directory and run once per movie
// through popen. Its single output line is read in a fixed order and compared field by field with
// what ParseSwf returns. The test skips when there are no movies or when yaswfp cannot be
// imported.
const char* const kPython = "/usr/bin/python3";

// One line per file: signature version length xmin xmax ymin ymax rate count background showframes.
const char* const kDump = R"(
import sys, yaswfp.swfparser as s
p = s.SWFParser(open(sys.argv[1], 'rb'))
h = p.header
bg = [t.BackgroundColor for t in p.tags if t.name == 'SetBackgroundColor']
bg = bg[0][0] << 16 | bg[0][1] << 8 | bg[0][2] if bg else -1
shows = sum(1 for t in p.tags if t.name == 'ShowFrame')
print(h.Signature, h.Version, h.FileLength, *h.FrameSize, h.FrameRate, h.FrameCount, bg, shows)
)";

// Returns the command's whole stdout, or an empty string if popen fails or the command exits
// nonzero, so callers treat an empty result as failure.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  return pclose(pipe) == 0 ? out : std::string();
}

bool YaswfpAvailable() {
  // An import error exits nonzero and so yields an empty string, which makes yaswfp count as
  // absent.
  return std::filesystem::exists(kPython) &&
         !RunCommand(std::string(kPython) + " -c 'import yaswfp.swfparser; print(1)' 2>/dev/null").empty();
}

std::vector<std::filesystem::path> FetchedMovies() {
  std::vector<std::filesystem::path> movies;
  // With the error_code overload, a missing directory does not throw; the list comes back empty
  // and the test skips.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(REELKEEP_SWF_DIR, error))
    if (entry.path().extension() == ".swf") movies.push_back(entry.path());
  return movies;
}

}  // namespace

TEST(RealSwf, HeaderFieldsAgreeWithYaswfp) {
  const auto movies = FetchedMovies();
  if (movies.empty())
    GTEST_SKIP() << "no movies in " << REELKEEP_SWF_DIR << " (scripts/setup fetches them with npm)";
  if (!YaswfpAvailable()) GTEST_SKIP() << "python3-yaswfp is not installed (scripts/setup installs it)";
  testsupport::TempDir dir;
  const std::string script = dir.file("dump.py");
  testsupport::WriteFileBytes(script, kDump);

  for (const auto& path : movies) {
    SCOPED_TRACE(path.string());
    std::istringstream theirs(RunCommand(std::string(kPython) + " " + script + " '" + path.string() + "'"));
    std::string signature;
    long long version, length, xMin, xMax, yMin, yMax, rate, count, background, shows;
    // The reads must follow the script's print order; empty output fails the first read and stops
    // this movie.
    ASSERT_TRUE(theirs >> signature >> version >> length >> xMin >> xMax >> yMin >> yMax >> rate >> count >>
                background >> shows);

    const SwfMovie ours = ParseSwf(testsupport::ReadFileBytes(path.string()));
    ASSERT_EQ(ours.status, SwfStatus::Ok);
    EXPECT_EQ(signature, ours.compression == SwfCompression::Zlib ? "CWS" : "FWS");
    EXPECT_EQ(version, ours.version);
    EXPECT_EQ(length, ours.fileLength);
    EXPECT_EQ(xMin, ours.frameSize.xMin);
    EXPECT_EQ(xMax, ours.frameSize.xMax);
    EXPECT_EQ(yMin, ours.frameSize.yMin);
    EXPECT_EQ(yMax, ours.frameSize.yMax);
    EXPECT_EQ(rate, ours.frameRate);
    EXPECT_EQ(count, ours.frameCount);
    // The script prints -1 when there is no background tag; otherwise it packs RGB as 0xRRGGBB, so
    // {0x33,0x66,0x99} becomes 0x336699.
    EXPECT_EQ(background, ours.hasBackground ? static_cast<long long>(ours.background) : -1);
    EXPECT_EQ(shows, ours.showFrames);
    EXPECT_TRUE(ours.complete);
  }
}
