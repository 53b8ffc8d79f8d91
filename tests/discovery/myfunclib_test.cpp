// Finding movie and frame addresses in page text, keeping the lists, building
// the page text and reading the proxy text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/myfunclib.h"

using Strings = std::vector<std::string>;

namespace {

// Returns a fresh list per call, so each case sees only what its own page adds; extractMovieUrls
// appends to the list it is handed rather than replacing it, as the "zzz" case further down shows.
Strings moviesOf(const std::string& page, const std::string& pageUrl) {
  Strings movies;
  extractMovieUrls(page, pageUrl, movies);
  return movies;
}

}  // namespace

TEST(ExtractMovieUrls, FindsEveryFormAPagePlacesAMovieWith) {
  struct Case {
    const char* name;
    const char* page;
    // Listed in the order the list ends up holding them, which is not always page order; the
    // sorting case in the next test shows the rule.
    Strings expected;  // against http://h/d/p.html
  } cases[] = {
      {"embed src, double quotes", "<embed src=\"anim/intro.swf\">", {"http://h/d/anim/intro.swf"}},
      {"single quotes", "<EMBED SRC='a.swf'>", {"http://h/d/a.swf"}},
      {"unquoted value", "<embed src=a.swf width=5>", {"http://h/d/a.swf"}},
      {"unquoted value at the tag's end", "<embed src=a.swf>", {"http://h/d/a.swf"}},
      {"blanks around = and inside the quotes", "<embed src = \" a.swf  \">", {"http://h/d/a.swf"}},
      {"letter case is kept", "<embed src=\"Anim/Intro.SWF\">", {"http://h/d/Anim/Intro.SWF"}},
      {"query and &amp; decoded", "<embed src=\"q.swf?v=2&amp;w=3\">", {"http://h/d/q.swf?v=2&w=3"}},
      {"fragment dropped", "<embed src='f.swf#top'>", {"http://h/d/f.swf"}},
      {"object data", "<object data=\"o.swf\" type=\"application/x-shockwave-flash\"></object>", {"http://h/d/o.swf"}},
      {"object data without .swf, Flash by type", "<object type='application/x-shockwave-flash' data='get.php?id=4'>",
       {"http://h/d/get.php?id=4"}},
      {"embed without .swf, Flash by type", "<embed src=play.cgi type=application/x-shockwave-flash>",
       {"http://h/d/play.cgi"}},
      {"no Flash, no .swf", "<embed src='clip.mov'><object data='doc.pdf'>", {}},
      {"param movie", "<param name=\"movie\" value=\"p.swf\">", {"http://h/d/p.swf"}},
      {"param Movie without .swf", "<PARAM NAME=Movie VALUE=\"loader.php?m=1\">", {"http://h/d/loader.php?m=1"}},
      {"param src", "<param name='src' value='s.swf'>", {"http://h/d/s.swf"}},
      {"param naming no movie", "<param name='quality' value='high'>", {}},
      {"root-relative", "<embed src=\"/movies/root.swf\">", {"http://h/movies/root.swf"}},
      {"protocol-relative", "<embed src=\"//cdn:81/cdn/proto.swf\">", {"http://cdn:81/cdn/proto.swf"}},
      {"dot segments", "<embed src=\"../up/./u.swf\">", {"http://h/up/u.swf"}},
      {"absolute", "<embed src='http://Other/X.swf'>", {"http://Other/X.swf"}},
      {"www is a folder name like any other", "<embed src='wwwroot/m.swf'>", {"http://h/d/wwwroot/m.swf"}},
      {"SWFObject 1.x", "<script>var so = new SWFObject(\"so1.swf\", \"m\", \"550\", \"400\", \"8\");</script>",
       {"http://h/d/so1.swf"}},
      {"SWFObject without .swf", "<script>new SWFObject('play.php?id=2', 'm', 550)</script>",
       {"http://h/d/play.php?id=2"}},
      {"swfobject 2", "<script>swfobject.embedSWF(\"so2.swf\", \"alt\", \"300\", \"120\", \"9.0.0\");</script>",
       {"http://h/d/so2.swf"}},
      {"escaped slashes in a script string", "<script>swfobject.embedSWF(\"m\\/e.swf\", \"alt\")</script>",
       {"http://h/d/m/e.swf"}},
      {"AC_FL_RunContent completes the name",
       "<script>AC_FL_RunContent(\n 'codebase','http://x/cab',\n 'width','550',\n 'src','ac/movie',\n"
       " 'movie','ac/movie' );</script>",
       {"http://h/d/ac/movie.swf"}},
      {"AC_FL_RunContent puts .swf before the query", "<script>AC_FL_RunContent('movie', 'm?x=1')</script>",
       {"http://h/d/m.swf?x=1"}},
      {"a .swf in script text", "<script>var m = '/flash/s.swf'; load(\"t.swf?a=1\")</script>",
       {"http://h/flash/s.swf", "http://h/d/t.swf?a=1"}},
      {"a .swf in a value list", "<embed flashvars=\"file=v.swf&amp;x=1\" src='e.swf'>",
       {"http://h/d/e.swf", "http://h/d/v.swf"}},
      {"a link to a movie", "<a href=\"dl/Get.swf\">get</a>", {"http://h/d/dl/Get.swf"}},
      {"inside a conditional comment", "<!--[if IE]><param name='movie' value='ie.swf'><![endif]-->",
       {"http://h/d/ie.swf"}},
      {"a script's < starts no tag", "<script>if (a<b) x = 'in.swf'; </script>", {"http://h/d/in.swf"}},
      {"once per list, whatever the case", "'a.swf' <embed src=\"A.SWF\"> <embed src='a.swf'>", {"http://h/d/a.swf"}},
      {"no name before .swf", "<p>.swf files and /.swf</p>", {}},
      {"a longer extension", "<embed src='x.swfx'>", {}},
      {"a script link's movie", "<a href=\"javascript:play('j.swf')\">", {"http://h/d/j.swf"}},
  };
  // The case name is streamed after the comparison, so a failing case names itself in the gtest
  // output.
  for (const Case& c : cases) EXPECT_EQ(moviesOf(c.page, "http://h/d/p.html"), c.expected) << c.name;
}

// These cases vary the page address and the base element. A base applies even to references
// written before it. A base with only a target is passed over, so the first base with an href
// decides. The sorting case traces as follows: c is added, a is then placed before it, and b, the
// newest, stays at the end, giving a, c, b.
TEST(ExtractMovieUrls, ResolvesAgainstThePageOrItsBase) {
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
      {"page letter case is kept", "HTTP://Host/Dir/p.html", "'a.swf'", {"HTTP://Host/Dir/a.swf"}},
      {"base href", "http://h/d/p.html", "<base href=\"http://cdn/m/\"><embed src='b.swf'>", {"http://cdn/m/b.swf"}},
      {"relative base href", "http://h/d/p.html", "<BASE HREF='../other/'><embed src='b.swf'>",
       {"http://h/other/b.swf"}},
      {"base counts for references before it", "http://h/d/p.html", "<embed src='b.swf'><base href='/x/'>",
       {"http://h/x/b.swf"}},
      {"only the first base counts", "http://h/d/p.html", "<base target=_top><base href='/1/'><base href='/2/'>'b.swf'",
       {"http://h/1/b.swf"}},
      {"sorted except the last added (the list's own order, kept)", "http://h/p", "'c.swf' 'a.swf' 'b.swf'",
       {"http://h/a.swf", "http://h/c.swf", "http://h/b.swf"}},
      {"no reference", "http://h/p", "<html></html>", {}},
  };
  // Each case brings its own page address, unlike the previous test, which uses one fixed address.
  for (const Case& c : cases) EXPECT_EQ(moviesOf(c.page, c.pageUrl), c.expected) << c.name;
}

// A page address that itself names a movie comes back as the only entry, exactly as passed with
// its blanks, and the page's own 'other.swf' is not listed. The second half shows that entries
// already in the list stay ahead of new ones.
TEST(ExtractMovieUrls, APageThatIsAMovieIsListedAsGiven) {
  EXPECT_EQ(moviesOf("'other.swf'", " http://host/Intro.swf "), Strings{" http://host/Intro.swf "});
  Strings movies{"zzz"};
  extractMovieUrls("'b.swf'", "http://h/p", movies);
  EXPECT_EQ(movies, (Strings{"zzz", "http://h/b.swf"}));
}

// Frame sources follow the movie rules for resolving, base and &amp;. Empty, about:blank and
// javascript: sources are dropped. A text that ends before the value's closing quote gives
// nothing. 'a' and 'A' count as one entry.
TEST(ExtractFrameUrls, ResolvesFrameSourcesLikeMovies) {
  struct Case {
    const char* name;
    const char* pageUrl;
    const char* page;
    Strings expected;
  } cases[] = {
      {"capitals and blanks around =", "http://host/dir/p.html", "<IFRAME SRC = \"f.html \"></IFRAME>",
       {"http://host/dir/f.html"}},
      {"page without path", "http://host", "<IFRAME SRC = \"f.html \">", {"http://host/f.html"}},
      {"letter case is kept", "HTTP://Host/Dir/P.html?a=/b", "<iframe src='F.html'>", {"HTTP://Host/Dir/F.html"}},
      {"page without scheme", "host/p.html", "<iframe src='f.html'>", {"http://host/f.html"}},
      {"absolute source", "http://host/p.html", "<iframe src=\"http://other/f.html\">", {"http://other/f.html"}},
      {"frameset frames", "http://h/d/p", "<frameset><frame src=top.html><FRAME SRC='sub/b.html'></frameset>",
       {"http://h/d/top.html", "http://h/d/sub/b.html"}},
      {"unquoted value", "http://h/p", "<iframe src=bc.html>", {"http://h/bc.html"}},
      {"root-relative and &amp;", "http://h/d/p", "<iframe src=\"/f?a=1&amp;b=2\">", {"http://h/f?a=1&b=2"}},
      {"base href", "http://h/d/p", "<base href='http://o/'><iframe src='f.html'>", {"http://o/f.html"}},
      {"src of another tag is no frame", "http://h/d/p", "<iframe id=x></iframe><img src='i.html'>", {}},
      {"blank and script frames are not fetched", "http://h/p",
       "<iframe src='about:blank'><iframe src=\"javascript:''\"><iframe src=''>", {}},
      {"text ends inside the tag", "http://h/p", "<iframe src = ", {}},
      {"text ends inside the value: no tag", "http://h/p", "<iframe src='f.html", {}},
      {"once per list", "http://h/p", "<iframe src='a'><IFRAME src='A'>", {"http://h/a"}},
  };
  // Unlike extractMovieUrls, extractFrameUrls returns its list instead of filling one that is
  // passed in.
  for (const Case& c : cases) EXPECT_EQ(extractFrameUrls(c.page, c.pageUrl), c.expected) << c.name;
}

// The expectations fit a list that sorts its earlier entries on each call and appends the new
// value unless it is already present in any letter case. delta, Alpha, charlie: sorting [delta,
// Alpha] and appending charlie gives [Alpha, delta, charlie]. ALPHA is skipped. bravo is appended
// after the sorted [Alpha, charlie, delta]. The duplicate CHARLIE then leaves only the sort.
TEST(AddSortedUnique, KeepsTheListSortedExceptItsLastEntry) {
  Strings list;
  for (const char* value : {"delta", "Alpha", "charlie", "ALPHA", "bravo"}) addSortedUnique(list, value);
  EXPECT_EQ(list, (Strings{"Alpha", "charlie", "delta", "bravo"}));
  addSortedUnique(list, "CHARLIE");
  EXPECT_EQ(list, (Strings{"Alpha", "bravo", "charlie", "delta"}));
}

// CRLF, a lone LF and a lone CR each end one line, and LF followed by CR counts as two breaks.
// Every line, the last included, ends in CRLF, and an empty buffer stays empty. A NUL drops the
// rest of its line, so "ab\0cd\nef" loses cd.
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
  // The s suffix on the NUL cases keeps the embedded NUL in the std::string; a plain C literal
  // would stop the text at that NUL.
  for (const Case& c : cases) EXPECT_EQ(buildPageText(c.buffer), c.text);
}

// A single value splits at its last colon, so "[::1]:3128" keeps its brackets in the host. A value
// with no colon becomes the port, with an empty host. In a per-protocol list only the http entry
// is used, matched in any letter case with blanks trimmed.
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
    // The old values are seeded first, so the cases that return false prove that neither output
    // was touched.
    std::string host = "old-host", port = "old-port";
    EXPECT_EQ(parseProxyServer(c.value, host, port), c.named) << c.value;
    EXPECT_EQ(host, c.host) << c.value;
    EXPECT_EQ(port, c.port) << c.value;
  }
}
