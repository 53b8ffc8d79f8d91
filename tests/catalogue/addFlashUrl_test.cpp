// Filing an address as a queued item: names, folders, categories, duplicates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/addFlashUrl.h"
#include "tests/catalogue/CatalogueFixture.h"

namespace {

// A refusal is a message quoting the name, and an accepted name, the empty one included, gives an
// empty text. Refused are dot names, path separators, a drive colon, device names with or without
// an extension, characters such as ? and ", and a trailing dot or space.
TEST(NameRules, NamesThatLeaveTheirFolderOrNameADeviceAreRefused) {
  for (const char* fine : {"clip.swf", "clip", "My Movies", "a.b.c", ".hidden"})
    EXPECT_EQ(RefuseFileName(fine), "") << fine;
  EXPECT_EQ(RefuseFileName(""), "");
  for (const char* bad : {"..", ".", "..\\x", "a/b", "c:x", "x\\..\\..\\y", "nul", "CON.swf", "com1", "lpt9.txt",
                          "a?b", "a\"b", "name.", "name "}) {
    const std::string why = RefuseFileName(bad);
    EXPECT_NE(why.find(std::string("\"") + bad + "\""), std::string::npos) << bad;
  }
}

TEST(FileNameFromUrl, TakesTheLastSegmentAndMakesItAPlainFileName) {
  struct Case {
    std::string url, name;
  };
  // Characters not allowed in a file name become _ and trailing dots and spaces go. A last segment
  // of ., .. or nothing falls back to movie.swf, and a device name gets a leading _ while a longer
  // word that starts with one does not.
  const Case cases[] = {
      {"http://h/a/movie.swf", "movie.swf"},
      {"movie.swf", "movie.swf"},                        // no "/" at all: the whole address
      {"http://h/movie.swf?id=3", "movie.swf_id=3"},     // the query stays, "?" cannot
      {"http://h/x\\..\\..\\evil.swf", "x_.._.._evil.swf"},
      {"http://h/c:\\windows\\win.ini", "c__windows_win.ini"},
      {"http://h/..", "movie.swf"},
      {"http://h/.", "movie.swf"},
      {"http://h/", "movie.swf"},
      {"http://h/a.swf. . ", "a.swf"},
      {"http://h/<a>|\"b\"*.swf", "_a___b__.swf"},
      {"http://h/con.swf", "_con.swf"},
      {"http://h/COM3", "_COM3"},
      {"http://h/console.swf", "console.swf"},
      {"http://h/tab\tname.swf", "tab_name.swf"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileNameFromUrl(c.url), c.name) << c.url;
}

TEST(SplitFullFileName, GivesTheFolderWithBackslashAndTheName) {
  EXPECT_EQ(SplitFullFileName("d:\\x\\y.swf"), (std::pair<std::string, std::string>{"d:\\x\\", "y.swf"}));
  EXPECT_EQ(SplitFullFileName("d:y.swf"), (std::pair<std::string, std::string>{"d:\\", "y.swf"}));
  EXPECT_EQ(SplitFullFileName("y.swf"), (std::pair<std::string, std::string>{"", "y.swf"}));
}

using AddFlashUrl = DelegatesTest;

TEST_F(AddFlashUrl, FilesAQueuedItemUnderTheCategory) {
  // Category 4 of the started catalogue is Mtv; with no chosen name, the file goes in the save
  // root plus the category's name.
  FileFlashUrl("http://h/clips/movie.swf", 4, "");
  auto item = FlashItemDelegate->GetFlashItemByUrl("http://h/clips/movie.swf");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->down_state, 'N');
  EXPECT_EQ(item->savefilename, "movie.swf");
  EXPECT_EQ(item->category_id, 4);
  EXPECT_EQ(item->category_name, "Mtv");
  EXPECT_EQ(item->savepath, "c:\\my flashes\\Mtv\\");
  EXPECT_EQ(item->FilePath(), "c:\\my flashes\\Mtv\\movie.swf");
}

TEST_F(AddFlashUrl, AFileNameTheUserChoseDecidesFolderAndName) {
  // A chosen full name is split by SplitFullFileName and overrides the category's folder, while
  // the item keeps category 5.
  FileFlashUrl("http://h/movie.swf", 5, "d:\\x\\y.swf");
  auto item = FlashItemDelegate->GetFlashItemByUrl("http://h/movie.swf");
  EXPECT_EQ(item->savepath, "d:\\x\\");
  EXPECT_EQ(item->savefilename, "y.swf");
  EXPECT_EQ(item->category_id, 5);
}

TEST_F(AddFlashUrl, AnUnknownCategoryFilesTheItemUnderDownloaded) {
  // A negative id, zero and an id with no category all fall back to category 2, whose folder is
  // the save root itself.
  for (int32_t id : {-1, 0, 999}) {
    const std::string url = "http://h/" + std::to_string(id) + ".swf";
    FileFlashUrl(url, id, "");
    auto item = FlashItemDelegate->GetFlashItemByUrl(url);
    ASSERT_NE(item, nullptr) << id;
    EXPECT_EQ(item->category_id, 2);
    EXPECT_EQ(item->category_name, "Downloaded");
    EXPECT_EQ(item->savepath, "c:\\my flashes\\");
  }
}

TEST_F(AddFlashUrl, ADeclinedDuplicateStoresNothingButStillSaysAdded) {
  // With this option on, each filing shows an Information message, recorded here as caption, colon
  // and text.
  AppOptions->b_pop_task_added = true;
  FileFlashUrl("http://h/movie.swf", 4, "");
  dialogs.answerYes = false;
  // The second filing of the same address asks once. Declined, nothing is stored and the first
  // item keeps category 4, yet the added message shows again.
  FileFlashUrl("http://h/movie.swf", 5, "");
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].text, "The URL has been in the download list, download it again?");
  EXPECT_EQ(FlashItemDelegate->GetFlashItemList().size(), 1u);
  EXPECT_EQ(FlashItemDelegate->GetFlashItemByUrl("http://h/movie.swf")->category_id, 4);
  EXPECT_EQ(dialogs.shown, (std::vector<std::string>(2, "Information: http://h/movie.swf added!")));
}

TEST_F(AddFlashUrl, SeveralAddressesAskOnceForAllTheCatalogueHoldsAlready) {
  AppOptions->b_pop_task_added = true;
  FileFlashUrls({{"http://h/a.swf", 4, ""}, {"http://h/b.swf", 4, ""}});
  dialogs.shown.clear();
  // Each pass files a, b and one new address, and one question covers both duplicates. Declined,
  // only the new address is stored; accepted, all three are, and a moves to category 5.
  for (const bool again : {false, true}) {
    dialogs.asked.clear();
    dialogs.answerYes = again;
    const std::string fresh = again ? "http://h/new2.swf" : "http://h/new1.swf";
    const size_t stored = FileFlashUrls({{"http://h/a.swf", 5, ""}, {fresh, 5, ""}, {"http://h/b.swf", 5, ""}}).stored.size();
    ASSERT_EQ(dialogs.asked.size(), 1u) << again;
    EXPECT_EQ(dialogs.asked[0].text, "2 of the URLs have been in the download list, download them again?");
    EXPECT_EQ(stored, again ? 3u : 1u);
    EXPECT_EQ(FlashItemDelegate->GetFlashItemByUrl("http://h/a.swf")->category_id, again ? 5 : 4);
  }
  // shown was cleared after the first filing, so it holds one message per pass; the catalogue ends
  // with a, b, new1 and new2.
  EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"Information: 1 URL added!", "Information: 3 URLs added!"}));
  EXPECT_EQ(FlashItemDelegate->GetFlashItemList().size(), 4u);
}

// The main window lists the items once; filing keeps that list as the
// catalogue has it, replaced rows included, without a new listing.
TEST_F(AddFlashUrl, FilingKeepsTheListedItemsInStepWithTheCatalogue) {
  // A reference to the delegate's own list, taken before any filing, so the checks below see how
  // filing changed it in place.
  const TFlashItemList& listed = FlashItemDelegate->GetFlashItemList();
  FileFlashUrls({{"http://h/a.swf", 4, ""}, {"http://h/b.swf", 4, ""}});
  dialogs.answerYes = true;
  const TFiledItems filed = FileFlashUrls({{"http://h/a.swf", 5, ""}, {"http://h/c.swf", 5, ""}});
  EXPECT_TRUE(filed.replacedAny);

  std::vector<std::unique_ptr<TFlashItemObject>> stored;
  FlashItemDao->GetAll(stored);
  ASSERT_EQ(listed.size(), stored.size());
  for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(*listed[i], *stored[i]) << i;
  ASSERT_EQ(filed.stored.size(), 2u);
  // The rows stored for a again and for c sit after b, so the replaced a moved from first place to
  // second.
  EXPECT_EQ(filed.stored[0], *stored[1]);
  EXPECT_EQ(filed.stored[1], *stored[2]);
}

}  // namespace
