// First start, the file's protection, and what happens when creation fails.
#include <filesystem>

#include "tests/catalogue/CatalogueFixture.h"

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

namespace {

// Sets only id, name and path. Every other field keeps its default, which is what the created
// default rows must hold for the equality to pass.
TCategoryObject Category(int64_t id, const char* name, const char* path) {
  TCategoryObject c;
  c.id = id;
  c.name = name;
  c.path = path;
  return c;
}

using FirstStart = CatalogueTest;

TEST_F(FirstStart, CreatesSixCategoriesOneOptionsRowAndNoItems) {
  // The six default rows in id order. Downloaded and the three user categories carry a path under
  // "c:\my flashes\"; the other two have none.
  const std::vector<TCategoryObject> expected = {
      Category(1, "Downloading", ""),
      Category(2, "Downloaded", "c:\\my flashes\\"),
      Category(3, "Deleted", ""),
      Category(4, "Mtv", "c:\\my flashes\\Mtv\\"),
      Category(5, "Game", "c:\\my flashes\\Game\\"),
      Category(6, "Fun", "c:\\my flashes\\Fun\\")};
  EXPECT_EQ(AllCategories(), expected);
  EXPECT_TRUE(AllItems().empty());
  // With no items GetMaxId is 0, so the first new item gets 0 + 1 = 1.
  EXPECT_EQ(items.GetMaxId(), 0);
  EXPECT_EQ(items.NewFlashItem()->id, 1);

  auto loaded = options.Load();
  ASSERT_NE(loaded, nullptr);
  // Starts from a default-constructed options record and turns on six flags. Any other difference
  // in the stored row fails the equality.
  TOptionsObject defaults;
  defaults.b_downok_remind = true;
  defaults.b_pause_movie = true;
  defaults.b_xpstyle = true;
  defaults.b_show_stashbar = true;
  defaults.b_show_miniwin = true;
  defaults.b_preview = true;
  EXPECT_EQ(*loaded, defaults);

  // The columns the records do not carry: shape, version and reserved values.
  auto category = OpenRawTable("category");
  auto flashItem = OpenRawTable("flash_item");
  auto optionsTable = OpenRawTable("options");
  // These counts include columns no record maps, such as version and the ext_ reserved fields,
  // which must hold their empty, zero or false values.
  EXPECT_EQ(category->FieldCount(), 18u);
  EXPECT_EQ(flashItem->FieldCount(), 23u);
  EXPECT_EQ(optionsTable->FieldCount(), 32u);
  EXPECT_EQ(category->RecordCount(), 6u);
  EXPECT_EQ(optionsTable->RecordCount(), 1u);
  EXPECT_EQ(optionsTable->FieldByName("version").AsString(), "5.0");
  EXPECT_EQ(optionsTable->FieldByName("ext_str_4").AsString(), "");
  EXPECT_EQ(optionsTable->FieldByName("ext_int_3").AsInteger(), 0);
  EXPECT_FALSE(optionsTable->FieldByName("ext_bool_10").AsBoolean());
  EXPECT_EQ(category->FieldByName("ext_str_1").AsString(), "");
  EXPECT_EQ(category->FieldByName("ext_int_4").AsInteger(), 0);
  EXPECT_FALSE(category->FieldByName("ext_bool_4").AsBoolean());
  // The indexes exist: finding in a missing one raises.
  EXPECT_TRUE(category->FindKey("ById", int64_t{6}));
  EXPECT_FALSE(flashItem->FindKey("ById", int64_t{1}));
  EXPECT_FALSE(flashItem->FindKey("ByUrl", std::string("http://example.org/a.swf")));
}

TEST_F(FirstStart, FileHoldsNoRowInClearAndKeepsRowsAcrossReopen) {
  auto item = items.NewFlashItem();
  item->url = "http://movies.example.org/clip-of-the-day.swf";
  item->comment = "a comment worth hiding";
  items.Insert(*item);
  // The store is closed before the raw bytes are read and reopened afterwards to check nothing was
  // lost.
  TAppDao::CloseDatabase();

  const std::string bytes = testsupport::ReadFileBytes(DatabaseFileName);
  // None of the default names, paths or version, the item's url and comment, table names or column
  // names may appear as plain bytes in the file.
  for (const char* clear : {"Downloading", "Downloaded", "Deleted", "c:\\my flashes", "Game\\", "5.0",
                            "movies.example.org", "a comment worth hiding", "flash_item", "category",
                            "b_downok_remind", "str_reelviewPath"})
    EXPECT_EQ(bytes.find(clear), std::string::npos) << clear;

  // Reopening with the same password restores the six categories and finds the item by its url
  // with its comment intact.
  TAppDao::OpenDatabase();
  EXPECT_EQ(AllCategories().size(), 6u);
  auto back = items.GetByUrl(item->url);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->comment, item->comment);
}

// Skips the catalogue fixture, so each test creates or opens its own file in a temporary folder.
// TearDown closes the store and removes the password variable so later tests start clean.
class FilePassword : public ::testing::Test {
 protected:
  void SetUp() override { DatabaseFileName = dir.file("reelkeep.dat"); }
  void TearDown() override {
    TAppDao::CloseDatabase();
    ClearEnvironment("REELKEEP_CATALOGUE_PASSWORD");
    DatabaseFileName.clear();
  }

  // Expects opening to fail and returns the error code, closing the store so the next open starts
  // afresh. If the catalogue opens, the test fails and the returned Io cannot equal WrongPassword.
  static tabledb::ErrorCode OpenError() {
    try {
      TAppDao::OpenDatabase();
    } catch (const tabledb::Error& error) {
      TAppDao::CloseDatabase();
      return error.code();
    }
    ADD_FAILURE() << "the catalogue opened";
    return tabledb::ErrorCode::Io;
  }

  testsupport::TempDir dir;
};

TEST_F(FilePassword, FileOfAnotherPasswordDoesNotOpenAndStaysAsItWas) {
  // The file is made under a different password, so opening it with the catalogue's password must
  // report WrongPassword.
  ASSERT_TRUE(TAppDao::CreateDatabase("not-the-catalogue-password"));
  const std::string before = testsupport::ReadFileBytes(DatabaseFileName);
  EXPECT_EQ(OpenError(), tabledb::ErrorCode::WrongPassword);
  // The failed open leaves every byte of the file as it was.
  EXPECT_EQ(testsupport::ReadFileBytes(DatabaseFileName), before);
}

TEST_F(FilePassword, EnvironmentOverridesTheBuildSettingAndIsNotStored) {
  // The file is created with the password from the environment, and that password must not appear
  // in the file's bytes.
  SetEnvironment("REELKEEP_CATALOGUE_PASSWORD", "run-time-secret-42");
  TAppDao::OpenDatabase();
  TAppDao::CloseDatabase();
  EXPECT_EQ(testsupport::ReadFileBytes(DatabaseFileName).find("run-time-secret-42"), std::string::npos);

  ClearEnvironment("REELKEEP_CATALOGUE_PASSWORD");
  // Without the variable the build setting applies, and it cannot open a file made with the
  // environment's password.
  EXPECT_EQ(OpenError(), tabledb::ErrorCode::WrongPassword);

  SetEnvironment("REELKEEP_CATALOGUE_PASSWORD", "run-time-secret-42");
  EXPECT_NO_THROW(TAppDao::OpenDatabase());
}

class FailedCreation : public ::testing::Test {
 protected:
  void TearDown() override {
    TAppDao::CloseDatabase();
    DatabaseFileName.clear();
  }
  testsupport::TempDir dir;
};

TEST_F(FailedCreation, LeavesNoFileAndOpeningFails) {
  namespace fs = std::filesystem;
  // A folder named "taken" occupies the file name of the second case.
  fs::create_directory(dir.path() / "taken");
  struct Case {
    const char* what;
    std::string fileName;
  };
  // Two paths where the file cannot be made: its parent folder is missing, or its name is already
  // a folder.
  for (const Case& c : {Case{"folder missing", dir.file("missing/reelkeep.dat")},
                        Case{"name taken by a folder", dir.file("taken")}}) {
    SCOPED_TRACE(c.what);
    const bool wasThere = fs::exists(c.fileName);
    DatabaseFileName = c.fileName;
    EXPECT_FALSE(TAppDao::CreateDatabase(CataloguePassword()));
    // Creation leaves the path as it found it: no new file appears, and the existing folder is not
    // removed.
    EXPECT_EQ(fs::exists(c.fileName), wasThere);
    // The same path still cannot hold a catalogue, so opening raises tabledb::Error.
    EXPECT_THROW(TAppDao::OpenDatabase(), tabledb::Error);
    TAppDao::CloseDatabase();
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / "taken"));
}

#ifndef _WIN32
// The file system stops the file after its header, as a full disk would: the
// half-made file goes, and the next start creates a whole one.
TEST_F(FailedCreation, RemovesTheHalfMadeFileSoTheNextStartBeginsAfresh) {
  DatabaseFileName = dir.file("reelkeep.dat");
  // The file-size limit and the SIGXFSZ handler are saved and restored right after the create,
  // before any assertion can return early.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Ignoring SIGXFSZ turns a write past the limit into a failed write instead of ending the
  // process.
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // A 200-byte limit makes the writes stop partway through creating the file.
  small.rlim_cur = 200;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool created = TAppDao::CreateDatabase(CataloguePassword());
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(created);
  // Create reports failure and the partial file is gone.
  EXPECT_FALSE(std::filesystem::exists(DatabaseFileName));

  // With no file present, opening creates a complete one, and the six default categories show that
  // creation ran to the end.
  TAppDao::OpenDatabase();
  TCategoryDao categories;
  std::vector<std::unique_ptr<TCategoryObject>> list;
  categories.GetAll(list);
  EXPECT_EQ(list.size(), 6u);
}
#endif

}  // namespace
