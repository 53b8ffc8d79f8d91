// Walking the browser cache after real fetches have filled it.
#include <gtest/gtest.h>

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <string>
#include <vector>

#include "discovery/cacheScanner.h"
#include "tests/discovery/BrowserCache.h"
#include "tests/support/HttpServer.h"

using testsupport::HttpReply;
using testsupport::HttpServer;
using Strings = std::vector<std::string>;

namespace {

// The rows a walk adds, kept to this server's entries (the prefix's cache
// outlives the test).
Strings rowsFor(const HttpServer& server, const std::string& addressField, bool cachePass,
                const Strings& listed = {}) {
  Strings captions;
  scanCacheRows(
      addressField, cachePass,
      [&](const std::string& caption) { return std::find(listed.begin(), listed.end(), caption) != listed.end(); },
      [&](const TDetectRow& row) {
        if (row.caption.find(server.HostPort()) != std::string::npos) captions.push_back(row.caption);
      });
  std::sort(captions.begin(), captions.end());
  return captions;
}

class CacheScan : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new HttpServer;
    ForgetCachedHost(server->HostPort());
    for (const char* path : {"/cache/a/b.swf?x=1", "/cache/C.SWF", "/cache/d.swf5", "/cache/e.swf", "/cache/page.html"})
      server->Serve(path, HttpReply::Page("FWS movie bytes", "application/x-shockwave-flash"));
    server->Serve("/cache/gone.swf", HttpReply::Status(404, "Not Found"));
    for (const char* path :
         {"/cache/a/b.swf?x=1", "/cache/C.SWF", "/cache/d.swf5", "/cache/e.swf", "/cache/page.html", "/cache/gone.swf"})
      FetchIntoCache(server->Url(path));
  }
  static void TearDownTestSuite() { delete server; }

  static HttpServer* server;
};

HttpServer* CacheScan::server = nullptr;

}  // namespace

TEST_F(CacheScan, CacheModeListsEveryCachedMovieOnceAndNoCachedErrorPage) {
  EXPECT_EQ(rowsFor(*server, " << Local Cache >>", true),
            (Strings{server->Url("/cache/a/b.swf"), server->Url("/cache/e.swf")}));
}

TEST_F(CacheScan, PagePassKeepsTheMoviesOfThePageHost) {
  EXPECT_EQ(rowsFor(*server, server->Url("/cache/page.html"), false),
            (Strings{server->Url("/cache/a/b.swf"), server->Url("/cache/e.swf")}));
  EXPECT_TRUE(rowsFor(*server, "http://elsewhere.test/page.html", false).empty());
  // A movie the page scan listed already stays single.
  EXPECT_EQ(rowsFor(*server, server->Url("/"), false, {server->Url("/cache/e.swf")}),
            Strings{server->Url("/cache/a/b.swf")});
}

TEST_F(CacheScan, CancelEndsTheWalk) {
  int entries = 0;
  scanCache([&](const std::string&, bool& cancel) {
    ++entries;
    cancel = true;
  });
  EXPECT_EQ(entries, 1);
}
