// Flash item rows: the duplicate question, url matching, the column mapping.
#include "tests/catalogue/CatalogueFixture.h"

namespace {

using FlashItemStore = CatalogueTest;


// A queued item in category 4 with a save path under that category's folder. ext_int_1 is set so a
// reserved column is checked too.
TFlashItemObject Item(int64_t id, const std::string& url) {
  TFlashItemObject f;
  f.id = id;
  f.category_id = 4;
  f.down_state = FlashState::Queued;
  f.url = url;
  f.category_name = "Mtv";
  f.savepath = "c:\\my flashes\\Mtv\\";
  f.savefilename = "clip.swf";
  f.comment = "seen on a music page";
  f.down_immediate_flag = true;
  f.ext_int_1 = 4096;
  return f;
}

TEST_F(FlashItemStore, EveryCarriedColumnReadsBackAndStartModeIsOnlyWritten) {
  TFlashItemObject item = Item(1, "http://example.org/clip.swf");
  item.down_class = "swf";
  // startmode is written to its column but reads back as '\0', so the expected record zeroes it.
  // The raw column still shows "S".
  item.startmode = 'S';
  EXPECT_TRUE(items.Insert(item));

  TFlashItemObject expected = item;
  expected.startmode = '\0';
  EXPECT_EQ(*items.GetById(1), expected);
  EXPECT_EQ(*items.GetByUrl(item.url), expected);
  EXPECT_EQ(AllItems(), std::vector<TFlashItemObject>{expected});

  auto raw = OpenRawTable("flash_item");
  EXPECT_EQ(raw->FieldByName("startmode").AsString(), "S");

  TFlashItemObject copy;
  // CopyFrom keeps every field, startmode included, unlike the round trip through the store.
  copy.CopyFrom(item);
  EXPECT_EQ(copy, item);
}

TEST_F(FlashItemStore, EmptyStateReadsBackAsTheZeroCharacter) {
  TFlashItemObject item = Item(1, "http://example.org/a.swf");
  // A zero state is stored as an empty string and read back as '\0'.
  item.down_state = '\0';
  items.Insert(item);
  EXPECT_EQ(items.GetById(1)->down_state, '\0');
  EXPECT_EQ(OpenRawTable("flash_item")->FieldByName("down_state").AsString(), "");
}

TEST_F(FlashItemStore, SaveFileNameWithAColonIsAFullPath) {
  TFlashItemObject full = Item(1, "http://example.org/a.swf");
  full.savefilename = "d:\\movies\\a.swf";
  TFlashItemObject bare = Item(2, "http://example.org/b.swf");
  bare.savefilename = "b.swf";
  items.Insert(full);
  items.Insert(bare);
  // A savefilename with a colon is returned as it is. Otherwise FilePath joins savepath and
  // savefilename: "c:\my flashes\Mtv\" + "b.swf".
  EXPECT_EQ(items.GetById(1)->FilePath(), "d:\\movies\\a.swf");
  EXPECT_EQ(items.GetById(2)->FilePath(), "c:\\my flashes\\Mtv\\b.swf");
}

TEST_F(FlashItemStore, GetMaxIdIsZeroOnAnEmptyTableAndNewItemsWriteNothing) {
  EXPECT_EQ(items.GetMaxId(), 0);
  // On an empty table the new record is a default record with id 0 + 1 = 1, and no row is written.
  auto first = items.NewFlashItem();
  TFlashItemObject blank;
  blank.id = 1;
  EXPECT_EQ(*first, blank);
  EXPECT_TRUE(AllItems().empty());

  items.Insert(Item(1, "http://example.org/1.swf"));
  items.Insert(Item(5, "http://example.org/5.swf"));
  // Ids arrive out of order as 1, 5 and 3. GetMaxId takes the largest, 5, so the next new item
  // gets 6.
  items.Insert(Item(3, "http://example.org/3.swf"));
  EXPECT_EQ(items.GetMaxId(), 5);
  EXPECT_EQ(items.NewFlashItem()->id, 6);
}

// The store asks nobody: a known address is reported, and the caller asks.
TEST_F(FlashItemStore, AKnownUrlIsReportedAndNothingChanges) {
  items.Insert(Item(1, "http://example.org/a.swf"));
  items.Insert(Item(2, "http://example.org/b.swf"));
  const auto before = AllItems();

  TFlashItemObject again = Item(3, "http://example.org/a.swf");
  again.comment = "second try";
  // A known url makes Insert return false, and Add with Keep does the same. Neither changes a row
  // or asks the dialog.
  EXPECT_FALSE(items.Insert(again));
  EXPECT_FALSE(items.Add(again, TFlashItemDao::Stored::Keep));

  EXPECT_TRUE(dialogs.asked.empty());
  EXPECT_EQ(AllItems(), before);
}

TEST_F(FlashItemStore, ReplacingAKnownUrlLeavesOnlyTheNewRowAtTheEnd) {
  items.Insert(Item(1, "http://example.org/a.swf"));
  items.Insert(Item(2, "http://example.org/b.swf"));

  TFlashItemObject again = Item(3, "http://example.org/a.swf");
  again.comment = "second try";
  // Replace removes the row holding that url (id 1) and appends the new one, id 3, after the other
  // row.
  EXPECT_TRUE(items.Add(again, TFlashItemDao::Stored::Replace));

  EXPECT_TRUE(dialogs.asked.empty());
  const auto all = AllItems();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].url, "http://example.org/b.swf");
  EXPECT_EQ(all[1], again);
  // Id 1 is gone rather than rewritten under its old id.
  EXPECT_EQ(items.GetById(1), nullptr);
}

// Two records made before either was inserted share an id; replacing one by
// its url must not remove the other.
TEST_F(FlashItemStore, ReplacingAUrlRemovesThatRowEvenWhenAnotherSharesItsId) {
  items.Insert(Item(1, "http://example.org/b.swf"));
  // Both rows carry id 1; only their urls tell them apart.
  items.Insert(Item(1, "http://example.org/a.swf"));

  // The old row is found by url, not id, so the other id-1 row stays. The new row, id 2, goes to
  // the end.
  items.Add(Item(2, "http://example.org/a.swf"), TFlashItemDao::Stored::Replace);

  const auto all = AllItems();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].url, "http://example.org/b.swf");
  EXPECT_EQ(all[1].url, "http://example.org/a.swf");
  EXPECT_EQ(all[1].id, 2);
}

TEST_F(FlashItemStore, UrlMatchingIsExact) {
  items.Insert(Item(1, "http://example.org/Movie.swf"));
  items.Insert(Item(2, "http://example.org/movie.swf"));
  // These urls differ only by letter case or a trailing space. All three are stored as distinct,
  // and no question is asked.
  items.Insert(Item(3, "http://example.org/movie.swf "));
  EXPECT_TRUE(dialogs.asked.empty());
  EXPECT_EQ(AllItems().size(), 3u);
  EXPECT_EQ(items.GetByUrl("http://example.org/Movie.swf")->id, 1);
  EXPECT_EQ(items.GetByUrl("http://example.org/movie.swf")->id, 2);
  // Matching is case-sensitive, so the upper-case form finds nothing.
  EXPECT_EQ(items.GetByUrl("HTTP://EXAMPLE.ORG/MOVIE.SWF"), nullptr);
}

TEST_F(FlashItemStore, TextsAreCutToTheirColumnsAndALongUrlIsStillRecognised) {
  // 19 + 290 + 4 = 313 characters, more than the url column holds.
  const std::string longUrl = "http://example.org/" + std::string(290, 'u') + ".swf";
  TFlashItemObject item = Item(1, longUrl);
  item.down_state = FlashState::Downloaded;
  item.down_class = std::string(40, 'k');
  item.category_name = std::string(300, 'c');
  item.savefilename = std::string(150, 'f');
  item.comment = std::string(400, 'm');
  items.Insert(item);

  auto back = items.GetById(1);
  // Column widths are url 255, down_class 32, category_name 255, savefilename 100 and comment 300.
  EXPECT_EQ(back->url, longUrl.substr(0, 255));
  EXPECT_EQ(back->down_class, std::string(32, 'k'));
  EXPECT_EQ(back->category_name, std::string(255, 'c'));
  EXPECT_EQ(back->savefilename, std::string(100, 'f'));
  EXPECT_EQ(back->comment, std::string(300, 'm'));

  // The stored url is the cut one; the full address still finds it and the
  // duplicate is still recognised.
  EXPECT_NE(items.GetByUrl(longUrl), nullptr);
  // The full address matches the cut one stored, so the second insert is reported as a duplicate
  // and adds no row.
  EXPECT_FALSE(items.Insert(Item(2, longUrl)));
  EXPECT_EQ(AllItems().size(), 1u);
}

TEST_F(FlashItemStore, UpdateWritesEverythingButTheIdAndIgnoresAMissingRow) {
  items.Insert(Item(1, "http://example.org/a.swf"));
  items.Insert(Item(2, "http://example.org/b.swf"));

  // Keeps id 1 but changes every other field, the url included.
  TFlashItemObject done = Item(1, "http://example.org/a2.swf");
  done.category_id = 5;
  done.down_state = FlashState::Downloaded;
  done.category_name = "Game";
  done.savepath = "c:\\my flashes\\Game\\";
  done.savefilename = "a2.swf";
  done.comment = "";
  done.down_immediate_flag = false;
  done.ext_int_1 = 0;
  EXPECT_TRUE(items.Update(done));
  EXPECT_EQ(*items.GetById(1), done);
  // The old url no longer finds a row, and the updated row keeps first place in the listing.
  EXPECT_EQ(items.GetByUrl("http://example.org/a.swf"), nullptr);
  EXPECT_EQ(AllItems()[0], done);

  const auto before = AllItems();
  // Id 9 has no row, yet Update reports true and writes nothing.
  EXPECT_TRUE(items.Update(Item(9, "http://example.org/z.swf")));
  items.DeleteById(9);
  EXPECT_EQ(AllItems(), before);

  // Only row 1 is removed; row 2 remains.
  items.DeleteById(1);
  EXPECT_EQ(items.GetById(1), nullptr);
  EXPECT_EQ(AllItems().size(), 1u);
}

TEST_F(FlashItemStore, IntegersOutsideThirtyTwoBitsAreRefusedBeforeAnythingHappens) {
  items.Insert(Item(1, "http://example.org/a.swf"));
  const auto before = AllItems();
  // Yes is preset, so an asked duplicate question would delete the older row; the checks below
  // show it is never reached.
  dialogs.answerYes = true;

  // An id of 2147483648 is one above the signed 32-bit range.
  EXPECT_THROW(items.Insert(Item(2147483648LL, "http://example.org/new.swf")), std::out_of_range);
  // Refused before the duplicate question could delete the older row.
  TFlashItemObject known = Item(2, "http://example.org/a.swf");
  known.category_id = -2147483649LL;
  // The url is already known, so the range check must happen before duplicate handling. The empty
  // question list confirms it did.
  EXPECT_THROW(items.Insert(known), std::out_of_range);
  EXPECT_TRUE(dialogs.asked.empty());

  TFlashItemObject moved = before[0];
  // 4294967296 is 2^32, far outside the signed 32-bit range.
  moved.category_id = 4294967296LL;
  EXPECT_THROW(items.Update(moved), std::out_of_range);
  EXPECT_EQ(AllItems(), before);

  // The largest signed 32-bit id, 2147483647, is stored and found again.
  items.Insert(Item(2147483647LL, "http://example.org/edge.swf"));
  EXPECT_NE(items.GetById(2147483647LL), nullptr);
}

}  // namespace
