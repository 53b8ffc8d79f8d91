// Where a page's movie lives, from the name its control gives and the page's address.
#include <gtest/gtest.h>

#include "pageextension/movieAddress.h"

namespace {

TEST(PageMovieAddress, ResolvesTheControlsNameAgainstThePage) {
  struct Case {
    const char* movie;
    const char* page;
    const char* expected;
  } cases[] = {
      {"intro.swf?loop=1", "http://host/dir/page.html?x=1", "http://host/dir/intro.swf"},
      {"/media/a.swf", "http://host/dir/page.html?x=1", "http://host/media/a.swf"},
      {"HTTP://HOST/a.swf", "http://host/dir/page.html", "HTTP://HOST/a.swf"},
      {" http://cdn/b.swf?v=2", "http://host/", " http://cdn/b.swf"},
      {"sub/c.swf", "http://host/dir/", "http://host/dir/sub/c.swf"},
      // A "/" inside the page's query does not end its folder.
      {"d.swf", "http://host/dir/p.php?next=/x/y", "http://host/dir/d.swf"},
      {"e.swf", "http://host", "http://host/e.swf"},
      {"/f.swf", "http://host", "http://host/f.swf"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, PageMovieAddress(c.movie, c.page)) << c.movie << " on " << c.page;
}

}  // namespace
