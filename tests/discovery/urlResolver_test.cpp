// Reference resolution against RFC 3986's own examples, the addresses pages
// of the Flash era wrote, and attribute decoding.
#include <gtest/gtest.h>

#include "discovery/urlResolver.h"

// The RFC's base has a parameter (;p) and a query (?q). A reference with a scheme is kept as
// written, so "http:g" is not resolved against the base. Dot segments are removed only from paths:
// "g?y/./x" keeps its "./" in the query.
TEST(ResolveReference, FollowsTheRfcExamples) {
  const std::string base = "http://a/b/c/d;p?q";
  const struct {
    const char* reference;
    const char* expected;
  } cases[] = {
      // RFC 3986 section 5.4.1, normal examples
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      // RFC 3986 section 5.4.2, abnormal examples
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "http:g"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolveReference(base, c.reference), c.expected) << c.reference;
}

// These are the addresses the loopback server in the page-scan tests actually holds. Letter case
// is kept in the scheme, host and path. A protocol-relative reference takes the base's scheme, as
// in the https case, and "wwwroot" stays a folder name.
TEST(ResolveReference, GivesTheAddressesTheServerHas) {
  const struct {
    const char* base;
    const char* reference;
    const char* expected;
  } cases[] = {
      {"http://127.0.0.1:8080/d/index.html", "/movies/root.swf", "http://127.0.0.1:8080/movies/root.swf"},
      {"http://127.0.0.1:8080/d/index.html", "Anim/Intro.SWF", "http://127.0.0.1:8080/d/Anim/Intro.SWF"},
      {"http://127.0.0.1:8080/d/sub/frame.html", "inframe.swf", "http://127.0.0.1:8080/d/sub/inframe.swf"},
      {"http://127.0.0.1:8080/d/index.html", "//cdn.test:81/cdn/proto.swf", "http://cdn.test:81/cdn/proto.swf"},
      {"https://h/d/", "//cdn/x.swf", "https://cdn/x.swf"},
      {"http://h/d/p.html?x=1", "q.swf?v=2&w=3", "http://h/d/q.swf?v=2&w=3"},
      {"http://h", "a/b.swf", "http://h/a/b.swf"},
      {"HTTP://Host/Dir/p.html", "../Up.swf", "HTTP://Host/Up.swf"},
      {"http://h/d/p.html", "HTTP://Other/X.swf", "HTTP://Other/X.swf"},
      {"http://h/d/p.html", "wwwroot/m.swf", "http://h/d/wwwroot/m.swf"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolveReference(c.base, c.reference), c.expected) << c.reference << " on " << c.base;
}

TEST(PageBaseAddress, TakesAnAddressWithoutSchemeAsHttp) {
  EXPECT_EQ(pageBaseAddress("  http://h/p.html "), "http://h/p.html");
  EXPECT_EQ(pageBaseAddress("host/page.htm"), "http://host/page.htm");
  EXPECT_EQ(pageBaseAddress("host:8080/p"), "http://host:8080/p");
  EXPECT_EQ(pageBaseAddress("https://h/"), "https://h/");
}

// Only http and https in any letter case count, and only with "//" and a host, so "http:g" is
// refused.
TEST(IsWebAddress, AcceptsHttpAndHttpsWithAHost) {
  for (const char* address : {"http://h/a", "HTTPS://h", "Http://h:81/?q"}) EXPECT_TRUE(isWebAddress(address)) << address;
  for (const char* address : {"javascript:void(0)", "about:blank", "file:///c/a.swf", "http:g", "/a.swf", ""})
    EXPECT_FALSE(isWebAddress(address)) << address;
}

// Named references &amp;, &quot;, &lt;, &gt; and &apos; are decoded, along with decimal and hex
// numeric ones. Text without a ";", unknown names, empty numbers and out-of-range numbers stay as
// written.
TEST(DecodeCharacterReferences, DecodesWhatAttributeValuesUse) {
  const struct {
    const char* value;
    const char* decoded;
  } cases[] = {
      {"q.swf?v=2&amp;w=3", "q.swf?v=2&w=3"},
      {"a&#39;b&#x2F;c&quot;&lt;&gt;&apos;", "a'b/c\"<>'"},
      {"a&b=1&amp", "a&b=1&amp"},            // no ";": kept
      {"&unknown;&#;&#x;&#99999;", "&unknown;&#;&#x;&#99999;"},
      {"&amp;amp;", "&amp;"},                // decoded once
      {"&", "&"},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeCharacterReferences(c.value), c.decoded) << c.value;
  // Surrounding blanks, tabs and newlines are trimmed before the text is decoded.
  EXPECT_EQ(attributeAddress(" \tmovie.swf?a=1&amp;b=2\n"), "movie.swf?a=1&b=2");
}
