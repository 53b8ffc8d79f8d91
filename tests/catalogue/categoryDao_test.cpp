// Category rows: system categories, id allocation, updates and other writers.
#include "tests/catalogue/CatalogueFixture.h"

namespace {

using CategoryStore = CatalogueTest;

// Builds a user category under parent 2 whose path is the name's folder under "c:\my flashes\".
// For name "Clips" that gives "c:\my flashes\Clips\". Every field set here must read back
// unchanged for the equality checks.
TCategoryObject UserCategory(int64_t id, const std::string& name) {
  TCategoryObject c;
  c.id = id;
  c.parent_id = 2;
  c.name = name;
  c.path = "c:\\my flashes\\" + name + "\\";
  c.comment = "kept";
  return c;
}

TEST_F(CategoryStore, SystemCategoriesAreKnownByTrimmedLowerCaseName) {
  struct Case {
    std::string name;
    bool system;
  };
  // The true cases differ from a system name only by letter case, spaces or tabs around it. The
  // false cases add or split words, and the empty name is not a system name.
  const Case cases[] = {{"Deleted", true},      {"downloading ", true}, {"DOWNLOADED", true},
                        {"\tDeleted  ", true},  {"Downloads", false},  {"Deleted items", false},
                        {"Down loaded", false}, {"", false}};
  // Pre-incremented, so the ids start at 11 and never collide with the six default rows 1 to 6.
  int64_t id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE("name \"" + c.name + "\"");
    EXPECT_EQ(IsSystemCategoryName(c.name), c.system);
    // Each row is inserted and then deleted. A row with a system name survives DeleteById, so
    // GetById afterwards shows whether the store agreed with IsSystemCategoryName.
    categories.Insert(UserCategory(++id, c.name));
    categories.DeleteById(id);
    EXPECT_EQ(categories.GetById(id) != nullptr, c.system);
  }
  // The default rows are protected by their names too.
  for (int64_t systemId : {1, 2, 3}) {
    // Rows 1 to 3 are the default Downloading, Downloaded and Deleted categories, whose names are
    // system names.
    categories.DeleteById(systemId);
    EXPECT_NE(categories.GetById(systemId), nullptr) << systemId;
  }
}

TEST_F(CategoryStore, InsertedCategoryReadsBackAtTheEnd) {
  const TCategoryObject clips = UserCategory(7, "Clips");
  EXPECT_TRUE(categories.Insert(clips));
  auto back = categories.GetById(7);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(*back, clips);
  // The store starts with six rows, so the insert becomes the seventh and the last entry of the
  // full listing.
  EXPECT_EQ(AllCategories().back(), clips);
  // Id 8 was never written, and a missing id yields nullptr rather than an error.
  EXPECT_EQ(categories.GetById(8), nullptr);
}

TEST_F(CategoryStore, NewCategoryTakesTheLargestIdPlusOneAndWritesNothing) {
  // The fresh store holds ids 1 to 6, so the record gets 6 + 1 = 7. NewCategory only builds it, as
  // the unchanged count of 6 shows.
  auto made = categories.NewCategory(4);
  EXPECT_EQ(made->id, 7);
  EXPECT_EQ(made->parent_id, 4);
  EXPECT_EQ(made->level, 0);
  EXPECT_EQ(made->name, "");
  EXPECT_EQ(AllCategories().size(), 6u);

  // The largest id, not the row count: a gap below stays a gap...
  categories.DeleteById(4);
  // Row 6 is still the largest after row 4 goes, so the next id stays 7 and id 4 is not reused.
  EXPECT_EQ(categories.NewCategory(0)->id, 7);
  // ...and the id of a deleted last row is handed out again.
  categories.DeleteById(6);
  EXPECT_EQ(categories.GetMaxId(), 5);
  EXPECT_EQ(categories.NewCategory(0)->id, 6);
}

TEST_F(CategoryStore, UpdateRewritesTheRowWithThatIdAndIgnoresAMissingOne) {
  TCategoryObject renamed = UserCategory(5, "Games");
  renamed.parent_id = 4;
  EXPECT_TRUE(categories.Update(renamed));
  EXPECT_EQ(*categories.GetById(5), renamed);
  // Index 4 is the fifth row, id 5, so the updated record keeps its place in the listing.
  EXPECT_EQ(AllCategories()[4], renamed);  // updated in place, not moved

  const auto before = AllCategories();
  // Id 99 has no row, yet Update still reports true.
  EXPECT_TRUE(categories.Update(UserCategory(99, "Nowhere")));
  categories.DeleteById(99);
  EXPECT_EQ(AllCategories(), before);
}

TEST_F(CategoryStore, TextsAreCutToTheirColumns) {
  // Name is 100 characters, path 90 and comment 65. Each column holds 64, so every text reads back
  // cut to its first 64 characters.
  TCategoryObject wide = UserCategory(7, std::string(100, 'n'));
  wide.path = std::string(90, 'p');
  wide.comment = std::string(65, 'c');
  categories.Insert(wide);
  auto back = categories.GetById(7);
  EXPECT_EQ(back->name, std::string(64, 'n'));
  EXPECT_EQ(back->path, std::string(64, 'p'));
  EXPECT_EQ(back->comment, std::string(64, 'c'));
}

TEST_F(CategoryStore, IntegersOutsideThirtyTwoBitsAreRefusedBeforeWriting) {
  const auto before = AllCategories();
  // 2147483648 is one above the largest signed 32-bit value and -2147483649 one below the
  // smallest. Both are refused with std::out_of_range.
  TCategoryObject bigId = UserCategory(2147483648LL, "Big");
  TCategoryObject lowParent = UserCategory(7, "Low");
  lowParent.parent_id = -2147483649LL;
  EXPECT_THROW(categories.Insert(bigId), std::out_of_range);
  EXPECT_THROW(categories.Insert(lowParent), std::out_of_range);
  TCategoryObject moved = *categories.GetById(5);
  moved.parent_id = 2147483648LL;
  EXPECT_THROW(categories.Update(moved), std::out_of_range);
  // The listing equals the earlier one, so none of the refused calls wrote anything.
  EXPECT_EQ(AllCategories(), before);

  // The edges themselves are fine.
  TCategoryObject edge = UserCategory(2147483647LL, "Edge");
  // 2147483647 and -2147483648 are exactly the signed 32-bit limits and are stored as given.
  edge.parent_id = -2147483648LL;
  categories.Insert(edge);
  EXPECT_EQ(*categories.GetById(2147483647LL), edge);
}

// Another user of the file (the page extension) adds a category; Refresh
// shows it without reopening the store.
TEST_F(CategoryStore, RefreshSeesACategoryAnotherWriterAdded) {
  {
    // A separate handle on the raw table plays the other writer. Its scope ends after Post, so the
    // row is written before Refresh runs.
    auto other = OpenRawTable("category");
    other->Append();
    other->FieldByName("id").SetInteger(7);
    other->FieldByName("name").SetString("From elsewhere");
    other->Post();
  }
  categories.Refresh();
  const auto all = AllCategories();
  // Six default rows plus the one from the other writer makes 7.
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all.back().name, "From elsewhere");
  EXPECT_EQ(categories.GetById(7)->name, "From elsewhere");
}

}  // namespace
