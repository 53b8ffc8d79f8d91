// Which browser-cache entries the detect list gains, and the rows it shows.
#include <gtest/gtest.h>


#include "discovery/detectRows.h"

namespace {

// The captions a cache walk adds for `entries`, rows already listed first.
std::vector<std::string> addedCaptions(const std::vector<std::string>& entries, const std::string& addressField,
                                       bool cachePass, std::vector<std::string> listed = {}) {
  std::vector<std::string> added;
  // The host is computed once from the address field and handed to cacheEntryRow with every entry,
  // so a page pass can match each entry against it.
  const std::string host = cacheHostOf(addressField);
  for (const std::string& entry : entries) {
    TDetectRow row;
    // The check sees `listed` by reference, so captions added earlier in this same walk already
    // count as listed for the entries after them.
    const auto isListed = [&](const std::string& caption) {
      for (const std::string& existing : listed)
        if (existing == caption) return true;
      return false;
    };
    if (cacheEntryRow(entry, host, cachePass, isListed, row)) {
      added.push_back(row.caption);
      // Recording the caption here is what makes a later entry with the same caption, like
      // "e.swf?again=1" after "e.swf", come back false.
      listed.push_back(row.caption);
    }
  }
  return added;
}

}  // namespace

// The caption keeps the whole address, while saveAs is only what follows the last slash; an
// address with no slash, like "movie.swf", is its own saveAs.
TEST(DetectRows, RowShowsTheLastPathPartAsSaveAs) {
  const TDetectRow row = detectRowFor("http://host/a/b.swf");
  EXPECT_EQ(row.caption, "http://host/a/b.swf");
  EXPECT_EQ(row.saveAs, "b.swf");
  EXPECT_EQ(row.categoryName, "");
  EXPECT_EQ(detectRowFor("movie.swf").saveAs, "movie.swf");
}

TEST(DetectRows, CacheEntriesMustEndInSwfWithoutTheirQuery) {
  const std::vector<std::string> entries{"http://host/a/b.swf?x=1", "http://host/C.SWF", "http://host/d.swf5",
                                         "http://host/e.swf", "http://host/e.swf?again=1"};
  EXPECT_EQ(addedCaptions(entries, " << Local Cache >>", true),
            (std::vector<std::string>{"http://host/a/b.swf", "http://host/e.swf"}));
  // The query is gone from saveAs as well as from the caption. On a cache pass the address field
  // is not consulted, so an empty one still gives a row.
  TDetectRow row;
  ASSERT_TRUE(cacheEntryRow("http://host/a/b.swf?x=1", "", true, [](const std::string&) { return false; }, row));
  EXPECT_EQ(row.saveAs, "b.swf");
}

TEST(DetectRows, PagePassKeepsEntriesNamingThePageHost) {
  const std::vector<std::string> entries{"http://host/a.swf", "http://other/b.swf", "http://cdn.test/host/c.swf",
                                         "http://hostname.test/d.swf"};
  EXPECT_EQ(cacheHostOf("http://host/page.html"), "host");
  // An entry is kept when it contains the host anywhere, not only as its own host. So
  // "cdn.test/host/c.swf" and "hostname.test/d.swf" stay, while "other/b.swf" is dropped.
  EXPECT_EQ(addedCaptions(entries, "http://host/page.html", false),
            (std::vector<std::string>{"http://host/a.swf", "http://cdn.test/host/c.swf", "http://hostname.test/d.swf"}));
  // An empty address field gives no host, and a page pass then adds nothing.
  EXPECT_TRUE(addedCaptions(entries, "", false).empty());
  // Only an exact lower-case scheme is taken off.
  EXPECT_EQ(cacheHostOf("HTTP://host/p"), "HTTP:");
}

// The comparison with listed rows is by exact bytes. A listed "b.swf" does not block "B.swf",
// while a listed "a.swf" blocks the identical entry.
TEST(DetectRows, AnAddressAlreadyListedIsSkippedOnlyWhenIdentical) {
  const std::vector<std::string> entries{"http://host/a.swf", "http://host/B.swf"};
  EXPECT_EQ(addedCaptions(entries, "http://host/", false, {"http://host/a.swf", "http://host/b.swf"}),
            std::vector<std::string>{"http://host/B.swf"});
}

TEST(DetectRows, OnlyACachedSuccessIsAMovie) {
  const struct {
    const char* headers;
    bool movie;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Type: application/x-shockwave-flash\r\n", true},
      {"HTTP/1.0 206 Partial Content\r\n", true},
      {"HTTP/1.1 404 Not Found\r\n", false},
      {"HTTP/1.1 500 Internal Server Error\r\n", false},
      {"HTTP/1.1 301 Moved Permanently\r\nLocation: x.swf\r\n", false},
      {"HTTP/1.1 2", false},
      {"", true},
      {"Content-Type: application/x-shockwave-flash\r\n", true},
  };
  // Only a status line decides, and it must be complete and 2xx. 206 passes, 3xx, 4xx and 5xx
  // fail, and the cut-off "HTTP/1.1 2" fails. Headers with no status line, or none at all, count
  // as success.
  for (const auto& c : cases) EXPECT_EQ(cachedResponseSucceeded(c.headers), c.movie) << c.headers;
}
