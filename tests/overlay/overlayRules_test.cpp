/*
 * Table-driven checks of the overlay's pure rules. They cover how a movie address is joined to its
 * page's address, where a query is cut off, where the pointer is judged to be from a window class
 * and its parent's class, and which categories the bar's menu lists. Each test compares every case
 * with its expected value and names the case when it fails.
 */
#include "overlay/overlayRules.h"

#include <gtest/gtest.h>

// Absolute addresses are kept as written, including the scheme's case. A leading "/" takes the
// page's scheme, host and port, and "//" takes only its scheme. Other relative text resolves
// against the page's folder; the page's query is ignored even when it holds a slash, so
// "p.html?x=/y" still gives the folder /dir/.
TEST(ComposeMovieUrl, ResolvesAgainstThePageLikeTheBrowser) {
  struct Case {
    const char* movie;
    const char* page;
    const char* expected;
  } cases[] = {
      {"http://host/m/a.swf", "http://other/dir/p.html", "http://host/m/a.swf"},
      {"HTTP://host/m/a.swf", "http://other/dir/p.html", "HTTP://host/m/a.swf"},
      // Blanks around an address are no part of it.
      {"  http://host/a.swf", "http://other/dir/p.html", "http://host/a.swf"},
      {"/m/a.swf", "http://host/dir/p.html?x=1", "http://host/m/a.swf"},
      {"/m/a.swf", "http://host:8080/dir/sub/", "http://host:8080/m/a.swf"},
      {"//cdn.host/m/a.swf", "http://host/dir/", "http://cdn.host/m/a.swf"},
      {"//cdn.host/m/a.swf", "https://host/dir/", "https://cdn.host/m/a.swf"},
      {"Anim/A.swf", "http://host/dir/p.html?x=/y", "http://host/dir/Anim/A.swf"},
      {"a.swf", "http://host", "http://host/a.swf"},
      // Dot segments go, as the browser drops them before fetching.
      {"../a.swf", "http://host/dir/p.html", "http://host/a.swf"},
      // No web page behind the movie: the text is appended, no host invented.
      {"a.swf", "", "a.swf"},
      {"/m/a.swf", "", "/m/a.swf"},
      {"/m/a.swf", "about:blank", "about:blank/m/a.swf"},
      {"http://host/a.swf", "about:blank", "http://host/a.swf"},
  };
  // The streamed text names the failing movie and page in the message.
  for (const Case& c : cases)
    EXPECT_EQ(ComposeMovieUrl(c.movie, c.page), c.expected) << c.movie << " on " << c.page;
}

TEST(StripMovieQuery, CutsAtTheFirstQuestionMark) {
  EXPECT_EQ(StripMovieQuery("http://h/a.swf?x=1?y=2"), "http://h/a.swf");
  EXPECT_EQ(StripMovieQuery("http://h/a.swf"), "http://h/a.swf");
  // A query mark in the first position leaves an empty string.
  EXPECT_EQ(StripMovieQuery("?only"), "");
}

// The bar's own windows count as BarTools, whatever their parent. The page window is Page, and a
// window whose parent is the page window is PageControl. Everything else, including class names
// that differ only in case, is Elsewhere.
TEST(ClassifyWindowClasses, OnlyWindowedControlsOfThePageCanShowTheBar) {
  struct Case {
    const char* window;
    const char* parent;
    PointerPlace expected;
  } cases[] = {
      {"Tstashbar", "MacromediaFlashPlayerActiveX", PointerPlace::BarTools},
      {"TFlatButton", "Tstashbar", PointerPlace::BarTools},
      {"#32768", "", PointerPlace::BarTools},
      {"TMouseEffectImage", "Tstashbar", PointerPlace::BarTools},
      {"Internet Explorer_Server", "Shell DocObject View", PointerPlace::Page},
      {"MacromediaFlashPlayerActiveX", "Internet Explorer_Server", PointerPlace::PageControl},
      {"Edit", "Internet Explorer_Server", PointerPlace::PageControl},
      {"Edit", "ComboBox", PointerPlace::Elsewhere},
      {"tstashbar", "", PointerPlace::Elsewhere},  // class names compare exactly
      {"internet explorer_server", "", PointerPlace::Elsewhere},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyWindowClasses(c.window, c.parent), c.expected) << c.window;
}

namespace {

// Fills in only id and name; the other fields keep their defaults.
TCategoryObject Category(int64_t id, const std::string& name) {
  TCategoryObject category;
  category.id = id;
  category.name = name;
  return category;
}

// Captions in menu order, separators included.
std::vector<std::string> Captions(const std::vector<CategoryMenuEntry>& entries) {
  std::vector<std::string> captions;
  for (const auto& entry : entries) captions.push_back(entry.caption);
  return captions;
}

}  // namespace

// The system names are dropped, but "Downloaded" always comes first with tag 2, whether or not it
// is in the list. "Save to ..." comes last with tag 0, with separators around the user's
// categories.
TEST(CategoryMenuEntries, OnlyTheSystemCategoriesLeaveTheMenu) {
  const auto builtIn = CategoryMenuEntries(
      {Category(1, "Downloading"), Category(2, "Downloaded"), Category(3, "Deleted")});
  EXPECT_EQ(Captions(builtIn), (std::vector<std::string>{"Downloaded", "-", "-", "Save to ..."}));
  EXPECT_EQ(builtIn.front().tag, 2);
  EXPECT_EQ(builtIn.back().tag, 0);

  // " Games " keeps its blanks as its caption. "  DELETED " and "downloaded" are dropped, so
  // system names match after trimming and regardless of case, while "Deleted items" stays.
  const auto mine = CategoryMenuEntries({Category(1, "Downloading"), Category(7, " Games "),
                                         Category(8, "  DELETED "), Category(9, "Deleted items"),
                                         Category(10, "downloaded")});
  EXPECT_EQ(Captions(mine), (std::vector<std::string>{"Downloaded", "-", " Games ", "Deleted items", "-",
                                                      "Save to ..."}));
  EXPECT_EQ(mine[2].tag, 7);
  EXPECT_EQ(mine[3].tag, 9);
}
