// Finding movie and frame addresses in page text, keeping the lists, building
// the page text and reading the proxy text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/myfunclib.h"

using Strings = std::vector<std::string>;

namespace {

Strings moviesOf(const std::string& page, const std::string& pageUrl) {
  Strings movies;
  extractMovieUrls(page, pageUrl, movies);
  return movies;
}

}  // namespace

TEST(ExtractMovieUrls, ResolvesQuotedReferencesAgainstThePage) {
  struct Case {
    const char* name;
    const char* pageUrl;
    const char* page;
    Strings expected;
  } cases[] = {
      {"directory of a page with a query", "http://host/dir/page.html?x=1", "<embed src=\"anim/intro.swf\">",
       {"http://host/dir/anim/intro.swf"}},
      {"host without path", "http://host", "<param value='a/b.swf'>", {"http://host/a/b.swf"}},
      {"page without scheme", "host/page.htm", "src=\"a.swf\"", {"http://host/a.swf"}},
      {"capitals come out lower-cased", "http://host/p.html", "\"MOVIE.SWF\"", {"http://host/movie.swf"}},
      {"query after the name", "http://host/p.html", "\"a.swf?x=1\"", {}},
      {"unquoted value", "http://host/p.html", "<embed src=a.swf>", {}},
      {"blanks before the closing quote", "http://host/p.html", "\"a.swf  \"", {"http://host/a.swf"}},
      {"www means absolute", "http://host/p.html", "'wwwroot/m.swf'", {"wwwroot/m.swf"}},
      {"absolute address", "http://host/p.html", "'http://Other/X.swf'", {"http://other/x.swf"}},
      {"root-relative joins the directory, doubled slash kept as the scanner always wrote it", "http://host/d/p.html", "\"/m/a.swf\"", {"http://host/d//m/a.swf"}},
      {"once per list, whatever the case", "http://host/p.html", "'a.swf' \"A.SWF\" 'a.swf'", {"http://host/a.swf"}},
      {"page letter case is kept", "HTTP://Host/Dir/p.html", "'a.swf'", {"HTTP://Host/Dir/a.swf"}},
      {"sorted except the last added (the list's own order, kept)", "http://h/p", "'c.swf' 'a.swf' 'b.swf'",
       {"http://h/a.swf", "http://h/c.swf", "http://h/b.swf"}},
      {"a repeat at the end sorts the whole list", "http://h/p", "'b.swf' 'a.swf' 'b.swf'",
       {"http://h/a.swf", "http://h/b.swf"}},
      {"the opening quote is searched after the last match", "http://h/p", "'a.swf'b.swf'",
       {"http://h/a.swf", "http://h/b.swf"}},
      {"no reference", "http://h/p", "<html></html>", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(moviesOf(c.page, c.pageUrl), c.expected) << c.name;
}

TEST(ExtractMovieUrls, APageThatIsAMovieIsListedAsGiven) {
  EXPECT_EQ(moviesOf("'other.swf'", " http://host/Intro.swf "), Strings{" http://host/Intro.swf "});
  Strings movies{"zzz"};
  extractMovieUrls("'b.swf'", "http://h/p", movies);
  EXPECT_EQ(movies, (Strings{"zzz", "http://h/b.swf"}));
}

TEST(ExtractFrameUrls, ResolvesFrameSourcesAgainstTheLowerCasedPage) {
  struct Case {
    const char* name;
    const char* pageUrl;
    const char* page;
    Strings expected;
  } cases[] = {
      {"capitals and blanks around =", "http://host/dir/p.html", "<IFRAME SRC = \"f.html \"></IFRAME>",
       {"http://host/dir/f.html"}},
      {"page without path", "http://host", "<IFRAME SRC = \"f.html \">", {"http://host/f.html"}},
      {"page letter case is dropped", "HTTP://Host/Dir/P.html?a=/b", "<iframe src='F.html'>",
       {"http://host/dir/f.html"}},
      {"page without scheme gets none", "host/p.html", "<iframe src='f.html'>", {"host/f.html"}},
      {"absolute source", "http://host/p.html", "<iframe src=\"http://other/f.html\">", {"http://other/f.html"}},
      {"line break before the closing quote", "http://h/p", "<iframe src=\"f.html\r\n\">", {"http://h/f.html"}},
      {"without src the next src counts", "http://h/d/p", "<iframe id=x></iframe><img src='i.html'>",
       {"http://h/d/i.html"}},
      {"unquoted value loses its first character", "http://h/p", "<iframe src=\"a\"><iframe src=bc.html\">",
       {"http://h/a", "http://h/c.html"}},
      {"no closing quote skips the frame", "http://h/p", "<iframe src=\"a.html><iframe src='b.html'>",
       {"http://h/b.html"}},
      {"no src at all", "http://h/p", "<iframe><iframe>", {}},
      {"text ends inside the tag", "http://h/p", "<iframe src = ", {}},
      {"once per list", "http://h/p", "<iframe src='a'><IFRAME src='A'>", {"http://h/a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(extractFrameUrls(c.page, c.pageUrl), c.expected) << c.name;
}

TEST(AddSortedUnique, KeepsTheListSortedExceptItsLastEntry) {
  Strings list;
  for (const char* value : {"delta", "Alpha", "charlie", "ALPHA", "bravo"}) addSortedUnique(list, value);
  EXPECT_EQ(list, (Strings{"Alpha", "charlie", "delta", "bravo"}));
  addSortedUnique(list, "CHARLIE");
  EXPECT_EQ(list, (Strings{"Alpha", "bravo", "charlie", "delta"}));
}

TEST(BuildPageText, SplitsLinesAndEndsEachWithCrLf) {
  using namespace std::string_literals;
  struct Case {
    std::string buffer;
    std::string text;
  } cases[] = {
      {"", ""},
      {"a", "a\r\n"},
      {"a\r\nb", "a\r\nb\r\n"},
      {"a\nb\rc\r\n", "a\r\nb\r\nc\r\n"},
      {"a\n\rb", "a\r\n\r\nb\r\n"},  // LF then CR is two breaks
      {"a\r\rb", "a\r\n\r\nb\r\n"},
      {"ab\0cd\nef"s, "ab\r\nef\r\n"},  // a NUL ends its line
      {"\0\n\0"s, "\r\n\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(buildPageText(c.buffer), c.text);
}

TEST(ParseProxyServer, SplitsAtTheLastColon) {
  struct Case {
    const char* value;
    bool named;
    const char* host;
    const char* port;
  } cases[] = {
      {"proxy.example:8080", true, "proxy.example", "8080"},
      {"proxyonly", true, "", "proxyonly"},
      {"[::1]:3128", true, "[::1]", "3128"},
      {"", false, "old-host", "old-port"},
      {"http=web:3128;ftp=files:21", true, "web", "3128"},
      {"ftp=files:21; HTTP = web:80 ", true, "web", "80"},
      {"ftp=files:21", false, "old-host", "old-port"},
  };
  for (const Case& c : cases) {
    std::string host = "old-host", port = "old-port";
    EXPECT_EQ(parseProxyServer(c.value, host, port), c.named) << c.value;
    EXPECT_EQ(host, c.host) << c.value;
    EXPECT_EQ(port, c.port) << c.value;
  }
}
