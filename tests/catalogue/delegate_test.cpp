// The facades: their own lists, the category path rule, notices, and the
// start-up that opens the catalogue.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/appDao.h"
#include "catalogue/delegate.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/support/TempDir.h"

namespace {

// The facades started on a fresh catalogue.
class Facades : public DelegatesTest {
 protected:
  // Collects each category's path in list order. It is compared before and after refused changes
  // to show they wrote nothing.
  std::vector<std::string> CategoryPaths() {
    std::vector<std::string> paths;
    for (const auto& c : CategoryDelegate->GetCategoryList()) paths.push_back(c->path);
    return paths;
  }
};

TEST_F(Facades, StartUpCreatesTheCatalogueWithItsDefaultRows) {
  auto& list = CategoryDelegate->GetCategoryList();
  ASSERT_EQ(list.size(), 6u);
  // Index 3 is the fourth default row.
  EXPECT_EQ(list[3]->name, "Mtv");
  EXPECT_NE(OptionsDelegate->LoadOptions(), nullptr);
  EXPECT_TRUE(FlashItemDelegate->GetFlashItemList().empty());
}

TEST_F(Facades, CategoryChangesAppendOneBackslashAndChangeTheCallersRecord) {
  struct Case {
    std::string path, stored;
  };
  // A backslash is appended only when the path lacks one. "c:\x" and "c:\x\" both become "c:\x\",
  // and "d" becomes "d\".
  const Case cases[] = {{"c:\\x", "c:\\x\\"}, {"c:\\x\\", "c:\\x\\"}, {"d", "d\\"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto added = CategoryDelegate->NewCategory(0);
    added->name = "new";
    added->path = c.path;
    EXPECT_TRUE(CategoryDelegate->AddCategory(*added));
    // AddCategory rewrites the path in the caller's record as well as in the stored row.
    EXPECT_EQ(added->path, c.stored);
    EXPECT_EQ(CategoryDelegate->GetCategory(added->id)->path, c.stored);

    // Restores the unadjusted path so UpdateCategory has to apply the same rule itself.
    added->path = c.path;
    EXPECT_TRUE(CategoryDelegate->UpdateCategory(*added));
    EXPECT_EQ(CategoryDelegate->GetCategory(added->id)->path, c.stored);
  }
}

TEST_F(Facades, AnEmptyPathIsRefusedBeforeAnythingIsWritten) {
  const auto before = CategoryPaths();
  // NewCategory leaves the path empty, so AddCategory refuses the record with std::out_of_range.
  auto added = CategoryDelegate->NewCategory(0);
  added->name = "nowhere";
  EXPECT_THROW(CategoryDelegate->AddCategory(*added), std::out_of_range);
  auto mtv = CategoryDelegate->GetCategory(4);
  mtv->path.clear();
  // Clearing an existing row's path makes UpdateCategory refuse it the same way.
  EXPECT_THROW(CategoryDelegate->UpdateCategory(*mtv), std::out_of_range);
  EXPECT_EQ(CategoryPaths(), before);
}

TEST_F(Facades, CategoryListIsTheFacadesOwnListRefilledByEveryChange) {
  // Keeps a reference to the facade's list. The global CategoryList stays that same object while
  // its contents are refilled: 6 + 1 = 7 rows after the add, 6 after the delete.
  TCategoryList& listed = CategoryDelegate->GetCategoryList();
  auto added = CategoryDelegate->NewCategory(4);
  added->name = "Clips";
  added->path = "c:\\clips";
  CategoryDelegate->AddCategory(*added);
  EXPECT_EQ(CategoryList, &listed);
  ASSERT_EQ(listed.size(), 7u);
  EXPECT_EQ(listed.back()->name, "Clips");

  CategoryDelegate->DeleteCategory(added->id);
  EXPECT_EQ(CategoryList, &listed);
  EXPECT_EQ(listed.size(), 6u);
}

TEST_F(Facades, DeletingASystemCategoryReportsSuccessAndKeepsIt) {
  for (int64_t id : {1, 2, 3}) {
    // DeleteCategory reports true for ids 1 to 3 although the rows stay, so the list still has six
    // entries.
    EXPECT_TRUE(CategoryDelegate->DeleteCategory(id));
    EXPECT_NE(CategoryDelegate->GetCategory(id), nullptr) << id;
  }
  EXPECT_EQ(CategoryList->size(), 6u);
}

// The list is the facade's own object: each listing refills it, and filing
// an item adds it there at once.
TEST_F(Facades, ItemListIsOneObjectRefilledByEachListing) {
  TFlashItemList& first = FlashItemDelegate->GetFlashItemList();
  auto item = FlashItemDelegate->NewFlashItem();
  item->url = "http://a/b.swf";
  item->down_state = FlashState::Queued;
  EXPECT_TRUE(FlashItemDelegate->AddFlashItem(*item));
  // The list fetched before the add already holds the new item. Fetching it again returns the same
  // object with one entry.
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(&FlashItemDelegate->GetFlashItemList(), &first);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]->url, "http://a/b.swf");
}

// Filing a known address asks whether to download it again: No keeps the
// older row, Yes replaces it; success is reported either way.
TEST_F(Facades, AddingAKnownAddressAsksAndReplacesOnlyOnYes) {
  auto item = FlashItemDelegate->NewFlashItem();
  // The first filing of the address, which both rounds below try to file again.
  item->url = "http://a/b.swf";
  FlashItemDelegate->AddFlashItem(*item);
  // Answers No first, then Yes, against the row filed above.
  for (const bool yes : {false, true}) {
    // Clears the recorded questions so each round must ask exactly once.
    dialogs.asked.clear();
    dialogs.answerYes = yes;
    auto again = FlashItemDelegate->NewFlashItem();
    again->url = "http://a/b.swf";
    again->comment = yes ? "replaced" : "declined";
    EXPECT_TRUE(FlashItemDelegate->AddFlashItem(*again));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, "The URL has been in the download list, download it again?");
    EXPECT_EQ(dialogs.asked[0].caption, "Confirm");
    const TFlashItemList& list = FlashItemDelegate->GetFlashItemList();
    ASSERT_EQ(list.size(), 1u);
    // On No the first row, with its empty comment, stays. On Yes the new row with "replaced" takes
    // its place, so the list always holds one item.
    EXPECT_EQ(list[0]->comment, yes ? "replaced" : "");
  }
}

TEST_F(Facades, EveryNoticeCarriesTheOneTitle) {
  // The test's display hook records each notice's text and title separately.
  EventLogger->LogEvent("c:\\a.swf save complete!");
  EventLogger->LogEvent("second");
  ASSERT_EQ(notices.size(), 2u);
  for (const auto& title : noticeTitles) EXPECT_EQ(title, "Information (Reelkeep)");
  EXPECT_EQ(notices[0], "c:\\a.swf save complete!");
  EXPECT_EQ(notices[1], "second");

  EventLogger->SetShowNotice({});
  EventLogger->LogEvent("dropped");  // no way to show it: nothing happens
  EXPECT_EQ(notices.size(), 2u);
}

TEST_F(Facades, OptionsRoundTripThroughTheFacade) {
  auto options = OptionsDelegate->LoadOptions();
  ASSERT_NE(options, nullptr);
  // Flipping a flag and setting ext_int_1 makes the record differ from what was loaded, so the
  // reload shows the save reached the store.
  options->b_pop_task_added = !options->b_pop_task_added;
  options->ext_int_1 = 640;
  EXPECT_TRUE(OptionsDelegate->SaveOptions(*options));
  EXPECT_EQ(*OptionsDelegate->LoadOptions(), *options);
}

TEST(FacadeStartUp, AnUnopenableCatalogueFailsBeforeAnyFacadeExists) {
  testsupport::TempDir dir;
  // Starts the store by hand, since this test has no fixture.
  StartCatalogueStore();
  DatabaseFileName = dir.file("reelkeep.dat");
  // 300 bytes of 'x' are not a catalogue, so opening throws. StartDelegates must fail before
  // assigning any facade global, leaving CategoryDelegate and EventLogger null.
  testsupport::WriteFileBytes(DatabaseFileName, std::string(300, 'x'));
  EXPECT_ANY_THROW(StartDelegates({}));
  EXPECT_EQ(CategoryDelegate, nullptr);
  EXPECT_EQ(EventLogger, nullptr);
  // Both stops run after the failed start so no state carries into later tests.
  StopDelegates();
  StopCatalogueStore();
}

}  // namespace
