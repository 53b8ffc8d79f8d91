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
  std::vector<std::string> CategoryPaths() {
    std::vector<std::string> paths;
    for (const auto& c : CategoryDelegate->GetCategoryList()) paths.push_back(c->path);
    return paths;
  }
};

TEST_F(Facades, StartUpCreatesTheCatalogueWithItsDefaultRows) {
  auto& list = CategoryDelegate->GetCategoryList();
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[3]->name, "Mtv");
  EXPECT_NE(OptionsDelegate->LoadOptions(), nullptr);
  EXPECT_TRUE(FlashItemDelegate->GetFlashItemList().empty());
}

TEST_F(Facades, CategoryChangesAppendOneBackslashAndChangeTheCallersRecord) {
  struct Case {
    std::string path, stored;
  };
  const Case cases[] = {{"c:\\x", "c:\\x\\"}, {"c:\\x\\", "c:\\x\\"}, {"d", "d\\"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto added = CategoryDelegate->NewCategory(0);
    added->name = "new";
    added->path = c.path;
    EXPECT_TRUE(CategoryDelegate->AddCategory(*added));
    EXPECT_EQ(added->path, c.stored);
    EXPECT_EQ(CategoryDelegate->GetCategory(added->id)->path, c.stored);

    added->path = c.path;
    EXPECT_TRUE(CategoryDelegate->UpdateCategory(*added));
    EXPECT_EQ(CategoryDelegate->GetCategory(added->id)->path, c.stored);
  }
}

TEST_F(Facades, AnEmptyPathIsRefusedBeforeAnythingIsWritten) {
  const auto before = CategoryPaths();
  auto added = CategoryDelegate->NewCategory(0);
  added->name = "nowhere";
  EXPECT_THROW(CategoryDelegate->AddCategory(*added), std::out_of_range);
  auto mtv = CategoryDelegate->GetCategory(4);
  mtv->path.clear();
  EXPECT_THROW(CategoryDelegate->UpdateCategory(*mtv), std::out_of_range);
  EXPECT_EQ(CategoryPaths(), before);
}

TEST_F(Facades, CategoryListIsTheFacadesOwnListRefilledByEveryChange) {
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
    EXPECT_TRUE(CategoryDelegate->DeleteCategory(id));
    EXPECT_NE(CategoryDelegate->GetCategory(id), nullptr) << id;
  }
  EXPECT_EQ(CategoryList->size(), 6u);
}

TEST_F(Facades, ItemListIsOneObjectRefilledByEachListing) {
  TFlashItemList& first = FlashItemDelegate->GetFlashItemList();
  auto item = FlashItemDelegate->NewFlashItem();
  item->url = "http://a/b.swf";
  item->down_state = FlashState::Queued;
  EXPECT_TRUE(FlashItemDelegate->AddFlashItem(*item));
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(&FlashItemDelegate->GetFlashItemList(), &first);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]->url, "http://a/b.swf");
}

TEST_F(Facades, AddingAKnownAddressAsksAndReportsSuccessEvenWhenDeclined) {
  auto item = FlashItemDelegate->NewFlashItem();
  item->url = "http://a/b.swf";
  FlashItemDelegate->AddFlashItem(*item);
  dialogs.answerYes = false;
  auto again = FlashItemDelegate->NewFlashItem();
  again->url = "http://a/b.swf";
  EXPECT_TRUE(FlashItemDelegate->AddFlashItem(*again));
  EXPECT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(FlashItemDelegate->GetFlashItemList().size(), 1u);
}

TEST_F(Facades, EveryNoticeCarriesTheOneTitle) {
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
  options->b_pop_task_added = !options->b_pop_task_added;
  options->ext_int_1 = 640;
  EXPECT_TRUE(OptionsDelegate->SaveOptions(*options));
  EXPECT_EQ(*OptionsDelegate->LoadOptions(), *options);
}

TEST(FacadeStartUp, AnUnopenableCatalogueFailsBeforeAnyFacadeExists) {
  testsupport::TempDir dir;
  StartCatalogueStore();
  DatabaseFileName = dir.file("reelkeep.dat");
  testsupport::WriteFileBytes(DatabaseFileName, std::string(300, 'x'));
  EXPECT_ANY_THROW(StartDelegates({}));
  EXPECT_EQ(CategoryDelegate, nullptr);
  EXPECT_EQ(EventLogger, nullptr);
  StopDelegates();
  StopCatalogueStore();
}

}  // namespace
