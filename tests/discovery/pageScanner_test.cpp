// Page scans against a real loopback server: rounds of frames, failures,
// the browser's proxy from the registry, and the page client itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/delegate.h"
#include "discovery/pageScanner.h"
#include "tests/support/HttpServer.h"

using testsupport::HttpReply;
using testsupport::HttpServer;
using Strings = std::vector<std::string>;

namespace {

// The current user's Internet Settings key; ReadProxySettings below shows readProxySettings taking
// ProxyEnable and ProxyServer from here.
const char* const kInternetSettings = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// The proxy values of the current user, switched off around every test.
class ProxyRegistry {
 public:
  // Opens the key for writing, creating it if it is missing, then clears both values so each test
  // starts with no proxy configured.
  ProxyRegistry() {
    RegCreateKeyExA(HKEY_CURRENT_USER, kInternetSettings, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                    nullptr, &key_, nullptr);
    Clear();
  }
  // Clears the values again before closing the key, so a test that fails midway leaves no proxy
  // switched on for the user.
  ~ProxyRegistry() {
    Clear();
    RegCloseKey(key_);
  }
  // Stored as a REG_DWORD from the four bytes of on.
  void SetEnable(DWORD on) {
    RegSetValueExA(key_, "ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
  }
  void SetServer(const std::string& server) {
    // The size includes one extra byte so the stored REG_SZ keeps its terminating NUL.
    RegSetValueExA(key_, "ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                   static_cast<DWORD>(server.size() + 1));
  }
  void Clear() {
    RegDeleteValueA(key_, "ProxyEnable");
    RegDeleteValueA(key_, "ProxyServer");
  }

 private:
  HKEY key_ = nullptr;
};

// Each tag ends in a newline, so several tags concatenate into one page body.
std::string frameTag(const std::string& source) { return "<iframe src=\"" + source + "\"></iframe>\n"; }
std::string movieTag(const std::string& source) { return "<embed src=\"" + source + "\">\n"; }

// Members are built in declaration order, so the registry values are cleared before the server and
// the client exist. They are destroyed in reverse order, so the proxy values are cleared last.
class PageScan : public ::testing::Test {
 protected:
  PageScan() {
    // The logger's callback keeps only each event's text in notices and captures this, which is
    // why the destructor resets it before the fixture's members go.
    EventLogger = std::make_unique<TEventLogger>(
        [this](const std::string&, const std::string& text) { notices.push_back(text); });
  }
  ~PageScan() override { EventLogger.reset(); }

  // scanPage calls the callback once per round, so the result shows how many rounds ran and what
  // each one added.
  std::vector<Strings> Scan(const std::string& pageUrl) {
    std::vector<Strings> rounds;
    scanPage(pageUrl, client, [&](const Strings& movies) { rounds.push_back(movies); });
    return rounds;
  }

  ProxyRegistry proxy;
  HttpServer server;
  THttpPageClient client;
  Strings notices;
};

}  // namespace

// Round one is the index page, round two is frames a and b, and round three is deep/c, which is
// reached only through a. b.html is sent without a Content-Length, so its body must be read until
// the connection ends.
TEST_F(PageScan, FramesAreScannedRoundByRoundEachAgainstItsOwnAddress) {
  server.Serve("/site/index.html", HttpReply::Page(movieTag("intro.swf") + frameTag("a.html") + frameTag("b.html")));
  server.Serve("/site/a.html", HttpReply::Page(movieTag("a1.swf") + frameTag("deep/c.html")));
  HttpReply noLength = HttpReply::Page("<embed src='B1.SWF'>");
  noLength.sendContentLength = false;
  server.Serve("/site/b.html", noLength);
  // The frame's own folder, and a movie an earlier round already listed.
  server.Serve("/site/deep/c.html", HttpReply::Page(movieTag("intro.swf") + movieTag("../intro.swf")));

  const std::string page = server.Url("/site/index.html");
  const std::string site = server.Url("/site/");
  EXPECT_EQ(Scan(page), (std::vector<Strings>{{site + "intro.swf"},
                                               {site + "a1.swf", site + "B1.SWF"},
                                               {site + "deep/intro.swf"}}));
  EXPECT_TRUE(notices.empty());
  const auto requests = server.Requests();
  // Four pages were fetched: index, a, b and deep/c. Each uses GET with the fixed User-Agent and
  // Accept headers.
  ASSERT_EQ(requests.size(), 4u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.Header("User-Agent"), "Mozilla/3.0 (compatible)");
    EXPECT_EQ(request.Header("Accept"), "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
  }
}

// Each movie is served at exactly one address, so any reference resolved to a different path or
// letter case shows up as a missing entry or a failed download below.
TEST_F(PageScan, EveryListedAddressOfASiteDownloads) {
  // A site naming its movies in each way pages did; every movie exists at
  // exactly one address, in its own letter case.
  server.Serve("/d/index.html",
               HttpReply::Page("<html><head><script src=\"js/swfobject.js\"></script></head><body>\n"
                               "<embed src=\"/movies/root.swf\">\n"
                               "<EMBED SRC=Anim/Intro.SWF width=400>\n"
                               "<object data=\"q.swf?v=2&amp;w=3\" type=\"application/x-shockwave-flash\">\n"
                               "  <param name=\"movie\" value=\"q.swf?v=2&amp;w=3\"></object>\n"
                               "<embed src='//" + server.HostPort() + "/cdn/proto.swf'>\n"
                               "<script>\nvar so = new SWFObject(\"so/one.swf\", \"m\", \"550\", \"400\", \"8\");\n"
                               "swfobject.embedSWF(\"so/two.swf\", \"alt\", \"300\", \"120\", \"9.0.0\");\n"
                               "AC_FL_RunContent('codebase', 'http://x/cab', 'movie', 'ac/three');\n</script>\n"
                               "<iframe src=\"sub/frame.html\"></iframe>\n"
                               "<frameset><frame src=\"based.html\"></frameset>\n</body></html>"));
  server.Serve("/d/sub/frame.html",
               HttpReply::Page("<embed src=\"inframe.swf\"><embed src=\"../Anim/Intro.SWF\">"));
  server.Serve("/d/based.html", HttpReply::Page("<base href=\"/elsewhere/\"><param name=movie value=b.swf>"));
  const std::vector<std::string> movies = {"/movies/root.swf", "/d/Anim/Intro.SWF", "/d/q.swf?v=2&w=3",
                                           "/cdn/proto.swf", "/d/so/one.swf", "/d/so/two.swf",
                                           "/d/ac/three.swf", "/d/sub/inframe.swf", "/elsewhere/b.swf"};
  // Each movie body is the three signature bytes FWS, sent with the Flash content type.
  for (const std::string& movie : movies)
    server.Serve(movie, HttpReply::Page("FWS", "application/x-shockwave-flash"));

  Strings listed;
  // The rounds are flattened and both lists sorted, because this test checks the set of addresses,
  // not which round found each one.
  for (const Strings& round : Scan(server.Url("/d/index.html"))) listed.insert(listed.end(), round.begin(), round.end());
  Strings expected;
  for (const std::string& movie : movies) expected.push_back(server.Url(movie));
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);  // each once, though the frame names Intro.SWF again
  EXPECT_TRUE(notices.empty());
  for (const std::string& address : listed) {
    std::string body;
    // body starts empty each time; get appends to it, as the PageClient test shows with
    // "beforeplain".
    EXPECT_NO_THROW(client.get(address, body)) << address;
    EXPECT_EQ(body, "FWS") << address;
  }
}

// p2 points back to P1.html, which differs from p1.html only in letter case, and to itself. Only
// two rounds come back and each page is requested once, so neither reference starts a third round.
TEST_F(PageScan, CyclicFramesAreFetchedOnce) {
  server.Serve("/p1.html", HttpReply::Page(movieTag("one.swf") + frameTag("p2.html")));
  server.Serve("/p2.html", HttpReply::Page(movieTag("two.swf") + frameTag("P1.html") + frameTag("p2.html")));
  EXPECT_EQ(Scan(server.Url("/p1.html")),
            (std::vector<Strings>{{server.Url("/one.swf")}, {server.Url("/two.swf")}}));
  EXPECT_EQ(server.RequestCount("/p1.html"), 1);
  EXPECT_EQ(server.RequestCount("/p2.html"), 1);
}

// A chain of 20 pages, which needs kMaxFrameRounds to be below 19. With a bound of 3, say, rounds
// run for d0, d1, d2 and d3, giving 4 = 1 + 3, and d4 is never requested.
TEST_F(PageScan, FrameRoundsAreBounded) {
  // d0 holds d1, d1 holds d2, ... a chain longer than the bound.
  for (int i = 0; i < 20; ++i)
    server.Serve("/d" + std::to_string(i) + ".html", HttpReply::Page(frameTag("d" + std::to_string(i + 1) + ".html")));
  EXPECT_EQ(Scan(server.Url("/d0.html")).size(), static_cast<size_t>(1 + kMaxFrameRounds));
  EXPECT_EQ(server.RequestCount("/d" + std::to_string(kMaxFrameRounds) + ".html"), 1);
  EXPECT_EQ(server.RequestCount("/d" + std::to_string(kMaxFrameRounds + 1) + ".html"), 0);
}

// Four frames fail differently: missing.html has no route, broken.html answers 500, the third
// refuses the connection, and good.html works. Each failure leaves a notice and the others are
// still fetched.
TEST_F(PageScan, FailedFetchesShowANoticeAndTheRoundGoesOn) {
  const std::string unreachable =
      "http://127.0.0.1:" + std::to_string(testsupport::ClosedLoopbackPort()) + "/gone.html";
  server.Serve("/index.html", HttpReply::Page(frameTag("missing.html") + frameTag("broken.html") +
                                              frameTag(unreachable) + frameTag("good.html")));
  server.Serve("/broken.html", HttpReply::Status(500, "Internal Server Error"));
  server.Serve("/good.html", HttpReply::Page(movieTag("good.swf")));

  // Round one is the index page, which names no movie, so its list is empty.
  EXPECT_EQ(Scan(server.Url("/index.html")), (std::vector<Strings>{{}, {server.Url("/good.swf")}}));
  // The frame list's order depends on the port numbers.
  std::sort(notices.begin(), notices.end());
  EXPECT_EQ(notices, (Strings{"Failed: 404 Connection refused", "Failed: 404 Not Found",
                              "Failed: 500 Internal Server Error"}));
}

// silent.html never answers, and halfway.html sends only part of its reply. lost.swf is not
// listed, so a page whose read times out adds nothing, even from bytes that had already arrived.
TEST_F(PageScan, StalledFramesEndWithTheirNoticeAndTheRoundGoesOn) {
  server.Serve("/index.html", HttpReply::Page(frameTag("silent.html") + frameTag("halfway.html") +
                                              frameTag("good.html")));
  HttpReply silent = HttpReply::Page("never sent");
  silent.ending = HttpReply::Ending::Silent;  // accepts, reads the request, answers nothing
  server.Serve("/silent.html", silent);
  HttpReply halfway = HttpReply::Page(movieTag("lost.swf") + std::string(4000, ' '));
  halfway.ending = HttpReply::Ending::Stall;  // stops after the first bytes of the page
  halfway.cutAt = 100;
  server.Serve("/halfway.html", halfway);
  server.Serve("/good.html", HttpReply::Page(movieTag("good.swf")));
  // The timeout is shortened so the two stalled frames fail quickly; both come back as status 404
  // with reason "Timed out".
  client.setTimeout(400);

  EXPECT_EQ(Scan(server.Url("/index.html")), (std::vector<Strings>{{}, {server.Url("/good.swf")}}));
  EXPECT_EQ(notices, (Strings{"Failed: 404 Timed out", "Failed: 404 Timed out"}));
}

// Nothing is served at this path: the 404 becomes a notice and the scan still reports one empty
// round.
TEST_F(PageScan, AFailedPageStillEndsItsRound) {
  EXPECT_EQ(Scan(server.Url("/nothing.html")), std::vector<Strings>{{}});
  EXPECT_EQ(notices, Strings{"Failed: 404 Not Found"});
}

// The page host resolves only through the proxy, which receives absolute targets in the request
// line.
TEST_F(PageScan, PagesGoThroughTheBrowsersProxy) {
  HttpServer proxyServer;
  // Some clients name the default port in the request; the address is the same.
  proxyServer.SetHandler([](const testsupport::HttpRequest& request) {
    std::string target = request.target;
    if (const size_t port = target.find(":80/"); port != std::string::npos) target.erase(port, 3);
    if (target == "http://pages.reelkeep.test/site/index.html")
      return HttpReply::Page(movieTag("m.swf") + frameTag("f.html"));
    if (target == "http://pages.reelkeep.test/site/f.html") return HttpReply::Page(movieTag("f.swf"));
    return HttpReply::Status(404, "Not Found");
  });
  proxy.SetEnable(1);
  proxy.SetServer(proxyServer.HostPort());

  EXPECT_EQ(Scan("http://pages.reelkeep.test/site/index.html"),
            (std::vector<Strings>{{"http://pages.reelkeep.test/site/m.swf"},
                                  {"http://pages.reelkeep.test/site/f.swf"}}));
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(proxyServer.Requests().size(), 2u);
  EXPECT_EQ(client.proxyHost(), "127.0.0.1");
  EXPECT_EQ(client.proxyPort(), std::to_string(proxyServer.Port()));

  // Switched off, the proxy read last stays in the client.
  proxy.SetEnable(0);
  // The proxy's request count still rises to 3, so the client kept the proxy it read earlier even
  // though ProxyEnable is now 0.
  Scan("http://pages.reelkeep.test/site/f.html");
  EXPECT_EQ(proxyServer.Requests().size(), 3u);
}

// A server value alone, or ProxyEnable set to 0, gives false and leaves host and port as they
// were. ProxyEnable 1 with an empty server also gives false.
TEST(ReadProxySettings, ReadsTheCurrentUsersSetting) {
  ProxyRegistry proxy;
  std::string host = "kept", port = "kept";
  EXPECT_FALSE(readProxySettings(host, port));  // no ProxyEnable at all: no proxy
  proxy.SetServer("proxy.test:8080");
  EXPECT_FALSE(readProxySettings(host, port));
  proxy.SetEnable(0);
  EXPECT_FALSE(readProxySettings(host, port));
  EXPECT_EQ(host, "kept");
  proxy.SetEnable(1);
  ASSERT_TRUE(readProxySettings(host, port));
  EXPECT_EQ(host, "proxy.test");
  EXPECT_EQ(port, "8080");
  proxy.SetServer("");
  EXPECT_FALSE(readProxySettings(host, port));
}

// A timeout and a refused connection both throw THttpError with status 404. Neither failure
// touches body, and the later success appends to it, giving "beforeplain".
TEST(PageClient, ReportsStallsAndRefusalsAs404) {
  HttpServer server;
  HttpReply stall = HttpReply::Page("never sent");
  stall.ending = HttpReply::Ending::Stall;
  server.Serve("/stall.html", stall);
  THttpPageClient client;
  client.setTimeout(500);
  std::string body = "before";
  try {
    client.get(server.Url("/stall.html"), body);
    FAIL() << "a stalled reply must fail";
  } catch (const THttpError& error) {
    EXPECT_EQ(error.status(), 404);
    EXPECT_EQ(error.reason(), "Timed out");
  }
  try {
    client.get("http://127.0.0.1:" + std::to_string(testsupport::ClosedLoopbackPort()) + "/", body);
    FAIL() << "a refused connection must fail";
  } catch (const THttpError& error) {
    EXPECT_EQ(error.status(), 404);
  }
  EXPECT_EQ(body, "before");
  // An address without a scheme is taken as http.
  server.Serve("/plain.html", HttpReply::Page("plain"));
  client.get(server.HostPort() + "/plain.html", body);
  EXPECT_EQ(body, "beforeplain");
}
