// The add-task dialog's address rules and the watch-page rewrite.
#include <gtest/gtest.h>

#include <string>

#include "discovery/addTaskRules.h"

namespace {

const std::string kRoot = "http://video.example";

TEST(AddressRules, OkFollowsSwfOrAWatchPageAndProposesTheName) {
  struct Case {
    std::string url;
    bool acceptable;
    std::string fileName;
  };
  const Case cases[] = {
      {"a/b/c.swf", true, "c.swf"},
      {"a/b/c.", false, ""},
      {"http://h/MOVIE.SWF", false, ""},  // capitals only do not count
      {"movie.swf", true, "movie.swf"},  // no "/": the whole address
      {"http://h/x.swf?id=3", true, "x.swf?id=3"},
      {"http://h/swfdir/", true, ""},  // "swf" anywhere, even in a folder
      {kRoot + "/watch?v=abc123", true, "abc123.swf"},
      {kRoot + "/?v=xyz", true, "xyz.swf"},
      {kRoot + "/watch?v=abc&fmt=swf", true, "swf.swf"},  // the text after the last "="
      {"http://other.example/watch?v=abc", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    const TAddressCheck check = CheckTaskAddress(c.url, kRoot);
    EXPECT_EQ(check.acceptable, c.acceptable) << c.url;
    EXPECT_EQ(check.fileName, c.fileName) << c.url;
  }
}

TEST(AddressRules, WatchPagesBecomeTheDirectFormOthersStay) {
  const std::string direct = kRoot + "/get_video.php?video_id=";
  EXPECT_EQ(RewriteWatchAddress(kRoot + "/watch?v=abc123", kRoot), direct + "abc123");
  EXPECT_EQ(RewriteWatchAddress(kRoot + "/?v=xyz", kRoot), direct + "xyz");
  EXPECT_EQ(RewriteWatchAddress("http://h/a.swf", kRoot), "http://h/a.swf");
  // Found in exact case only.
  EXPECT_EQ(RewriteWatchAddress("HTTP://VIDEO.EXAMPLE/watch?v=q", kRoot), "HTTP://VIDEO.EXAMPLE/watch?v=q");
  // Replaced once, matching the first place that agrees ignoring case.
  EXPECT_EQ(RewriteWatchAddress("x=" + kRoot + "/watch?v=1&y=" + kRoot + "/watch?v=2", kRoot),
            "x=" + direct + "1&y=" + kRoot + "/watch?v=2");
  EXPECT_EQ(RewriteWatchAddress(kRoot + "/watch?v=abc", ""), kRoot + "/watch?v=abc");
}

}  // namespace
