// The address text rules the scanner, the browser helpers and the shortcut
// bar share.
#include <gtest/gtest.h>

#include "discovery/textHelpers.h"

// The result is the 1-based position of the last match, with 0 for none. For example, "a/b/c"
// gives 4 and "ab" gives 1 for "a". Any text under two characters, any empty character and any
// longer pattern give 0.
TEST(TextHelpers, LastCharPosFindsTheLastOneCharacterMatch) {
  struct Case {
    const char* ch;
    const char* s;
    int expected;
  } cases[] = {
      {"/", "a/b/c", 4},
      {"/", "/", 0},      // a text under two characters never matches
      {"a", "ba", 2},
      {"a", "ab", 1},
      {"/", "abc", 0},
      {"ab", "abab", 0},  // only single characters match
      {"", "abc", 0},
      {"/", "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(lastCharPos(c.ch, c.s), c.expected) << c.ch << " in " << c.s;
}

// "aaaa" holds 2 because the search resumes after each match; the uppercase ".SWF" is not counted.
TEST(TextHelpers, CountOccurrencesCountsWithoutOverlapAndCaseSensitively) {
  EXPECT_EQ(countOccurrences("aa", "aaaa"), 2);
  EXPECT_EQ(countOccurrences("aa", "aaa"), 1);
  EXPECT_EQ(countOccurrences(".swf", "a.swf b.SWF c.swf"), 2);
  EXPECT_EQ(countOccurrences("x", ""), 0);
  EXPECT_EQ(countOccurrences("", "abc"), 0);
}

TEST(TextHelpers, SiteRootIsSchemeAndHost) {
  struct Case {
    const char* url;
    const char* root;
  } cases[] = {
      {"http://host/dir/", "http://host/"},
      {"host/a/b", "http://host/"},
      {"http://host", "http://host"},
      {"http://host/a/b.swf", "http://host/"},
      {"", "http://"},
  };
  for (const Case& c : cases) {
    std::string root = "old";
    getSiteRoot(c.url, root);
    EXPECT_EQ(root, c.root) << c.url;
  }
}

TEST(TextHelpers, BaseUrlIsThePageDirectory) {
  struct Case {
    const char* address;
    const char* base;
  } cases[] = {
      {"http://host/dir/page.php?id=1", "http://host/dir/"},
      {"http://host", "http://host/"},
      {"http://host/", "http://host/"},
      {"host", "host/"},
      {"host/a/b.html", "host/a/"},
      {"about:blank", "about:blank"},
      {"", ""},
      {"http://host?x=/a/b", "http://host/"},
  };
  for (const Case& c : cases) EXPECT_EQ(baseUrlOf(c.address), c.base) << c.address;
}
