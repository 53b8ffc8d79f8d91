// Processes sharing the catalogue: one that ends with it still open ends
// cleanly, and two adding at once keep their rows apart.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalogue/appDao.h"

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

// The store's own bookkeeping outlives the global objects that hold it
// (natively this runs under AddressSanitizer, which fails the exit code otherwise).
TEST(CatalogueExit, ReturningFromMainWithTheCatalogueOpenEndsCleanly) {
  testsupport::TempDir dir;
  for (int start = 0; start < 2; ++start) {  // creating it, then opening it
    testsupport::ChildProcess program(testsupport::HelperProgram("catalogue_open_and_return"),
                                      {dir.file("reelkeep.dat")});
    EXPECT_EQ(program.Wait(), 0) << "start " << start;
  }
}

// The main program and the page extension may add categories at the same
// moment; a shared id would mix two categories' items.
TEST(CatalogueConcurrency, TwoProgramsAddingCategoriesAtOnceNeverShareAnId) {
  testsupport::TempDir dir;
  const std::string file = dir.file("reelkeep.dat");
  {
    testsupport::ChildProcess create(testsupport::HelperProgram("catalogue_open_and_return"), {file});
    ASSERT_EQ(create.Wait(), 0);
  }
  constexpr int kEach = 20;
  {
    testsupport::ChildProcess a(testsupport::HelperProgram("catalogue_add_categories"), {file, "a", std::to_string(kEach)});
    testsupport::ChildProcess b(testsupport::HelperProgram("catalogue_add_categories"), {file, "b", std::to_string(kEach)});
    ASSERT_EQ(a.Wait(), 0);
    ASSERT_EQ(b.Wait(), 0);
  }
  DatabaseFileName = file;
  TAppDao::OpenDatabase();
  std::vector<std::unique_ptr<TCategoryObject>> all;
  TCategoryDao().GetAll(all);
  TAppDao::CloseDatabase();
  DatabaseFileName.clear();
  std::set<int64_t> ids;
  for (const auto& category : all) EXPECT_TRUE(ids.insert(category->id).second) << "id " << category->id << " twice";
  EXPECT_EQ(all.size(), 6u + 2 * kEach);
}
