// The download arithmetic: addresses, block ranges, the "Process" text and
// the rhythm of the resume-position save.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "downloads/downloadRules.h"

namespace {

// Rows expected to be invalid check only parts.valid; their host, port, path and secure columns
// are never compared.
TEST(SplitUrl, TakesSchemePortHostAndPath) {
  struct Case {
    std::string url, host;
    int port;
    std::string path;
    bool secure, valid;
  };
  const Case cases[] = {
      {"http://www.a.com/f/m.swf", "www.a.com", 80, "/f/m.swf", false, true},
      {"HTTP://www.a.com/m.swf", "www.a.com", 80, "/m.swf", false, true},
      {"www.a.com/f/m.swf", "www.a.com", 80, "/f/m.swf", false, true},  // no scheme: http
      {"http://host:8080/a.swf", "host", 8080, "/a.swf", false, true},
      {"https://host/a.swf", "host", 443, "/a.swf", true, true},
      {"https://host:8443/a.swf", "host", 8443, "/a.swf", true, true},
      {"http://host", "host", 80, "/", false, true},
      {"www.a.com/go?to=http://b.com/m.swf", "www.a.com", 80, "/go?to=http://b.com/m.swf", false, true},
      {"http://host:/a.swf", "host", 0, "/a.swf", false, false},
      {"http://host:99999/a.swf", "host", 0, "/a.swf", false, false},
      {"http://host:8o/a.swf", "host", 0, "/a.swf", false, false},
      {"http:///a.swf", "", 80, "/a.swf", false, false},
      {"ftp://host/a.swf", "", 80, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const TUrlParts parts = SplitUrl(c.url);
    EXPECT_EQ(parts.valid, c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.port, c.port);
    EXPECT_EQ(parts.path, c.path);
    EXPECT_EQ(parts.secure, c.secure);
  }
}

TEST(BlockRange, OneBlockRunsFromTheStartOrResumePositionToTheSize) {
  struct Case {
    int64_t size;
    int32_t count;
    int64_t startPos, start, end;
  };
  // Example: size 5000 resumed at 4096 gives start 4096 and end 5000, which is 904 bytes to read.
  // A resume past the size leaves the start above the end. A size of -1 keeps the end at -1.
  const Case cases[] = {
      {5000, 1, 0, 0, 5000},
      {5000, 0, 0, 0, 5000},      // 0 blocks is one
      {5000, 1, 4096, 4096, 5000},
      {5000, 1, 6000, 6000, 5000},  // past the end: nothing to read
      {0, 1, 0, 0, 0},
      {INT32_MAX, 1, 0, 0, INT32_MAX},  // no overflow near 2 GiB
      {-1, 1, 0, 0, -1},                 // unknown size: no end
      {-1, 1, 300, 300, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " resume " << c.startPos);
    // The third argument stays 1 in every row; only the size, block count and resume position
    // vary.
    const TBlockRange range = BlockRange(c.size, c.count, 1, c.startPos);
    EXPECT_EQ(range.start, c.start);
    EXPECT_EQ(range.end, c.end);
  }
}

TEST(ProgressText, ShowsConnectingPercentAndTotalWithoutOverflow) {
  struct Case {
    int64_t position, total;
    std::string text;
  };
  // Values round down. 2048*100/5000 = 40.96 gives 40, and 5000/1024 = 4.88 gives 4 Kb.
  // INT32_MAX/1024 gives 2097151. With a total of 0, 10240/1024 gives "10 Kb received".
  const Case cases[] = {
      {0, 1, "Connecting to remote server ... "},
      {2048, 5000, "40 %(Total: 4 Kb)"},
      {4096, 5000, "81 %(Total: 4 Kb)"},
      {5000, 5000, "100 %(Total: 4 Kb)"},
      {INT32_MAX - 1, INT32_MAX, "99 %(Total: 2097151 Kb)"},  // position x 100 passes 32 bits
      {INT32_MAX, INT32_MAX, "100 %(Total: 2097151 Kb)"},
      {10240, 0, "10 Kb received"},  // no size from the server
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressText(c.position, c.total), c.text) << c.position;
}

TEST(ProgressSaveDue, FallsOnTheFourthTickAndEveryThirdAfter) {
  int counter = 0;
  std::vector<int> due;
  // The same counter is passed on each of the 13 calls. The save falls due at ticks 4, 7, 10 and
  // 13: first at the fourth, then every third.
  for (int tick = 1; tick <= 13; ++tick)
    if (ProgressSaveDue(counter)) due.push_back(tick);
  EXPECT_EQ(due, (std::vector<int>{4, 7, 10, 13}));
}

}  // namespace
