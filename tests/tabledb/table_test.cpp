// The table store as the catalogue uses it: tables, indexes, one cursor,
// rows kept in the order they were added, and other users' rows seen.
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "tests/tabledb/fixture.h"

using namespace tabledbtest;
using tabledb::ErrorCode;
using tabledb::Table;
using testsupport::ReadFileBytes;

namespace {

// A second name for the same file: the store keeps one open file per name
// and process, so this stands for another user with a handle of its own.
std::string OtherUserPath(const testsupport::TempDir& dir, const std::string& name) {
  // The path becomes <dir>/./t.dat. It differs as a string from dir.file(name) but opens the same
  // file.
  return (dir.path() / "." / name).string();
}

// Returns the code of the tabledb::Error that action throws. If nothing is thrown it records a
// test failure and returns Io, so the caller's comparison still has a value.
ErrorCode CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const tabledb::Error& error) {
    return error.code();
  }
  ADD_FAILURE() << "no error raised";
  return ErrorCode::Io;
}

// An item file and two users' handles on it, "mine" and "theirs".
class TwoUsers : public ::testing::Test {
 protected:
  // mine opens the file by its plain path and theirs by the dotted name, so the two hold separate
  // handles.
  void SetUp() override {
    CreateItemDatabase(path);
    OpenItems(mine, path);
    OpenItems(theirs, OtherUserPath(dir, "t.dat"));
  }

  // Members are initialised in declaration order: path is built from dir, so dir must stay
  // declared above it.
  testsupport::TempDir dir;
  const std::string path = dir.file("t.dat");
  Table mine, theirs;
};

}  // namespace

TEST(Table, RowsKeepTheOrderTheyWereAddedAndSurviveReopening) {
  testsupport::TempDir dir;
  const std::string path = dir.file("t.dat");
  CreateItemDatabase(path);
  {
    Table table;
    OpenItems(table, path);
    AddItem(table, 5, "e");
    AddItem(table, 1, "a");
    table.Insert();  // Insert adds at the end too
    table.FieldByName("id").SetInteger(3);
    table.FieldByName("url").SetString("c");
    table.Post();
    // FindKey places the cursor on the row with id 1, so the following Edit changes that row. The
    // expected 5, 1, 3 shows that table order follows the order of adding, not the ids.
    ASSERT_TRUE(table.FindKey("ById", 1));
    table.Edit();  // an edited row keeps its place
    table.FieldByName("url").SetString("a2");
    table.Post();
  }
  EXPECT_EQ(ReadItems(path), (Rows{{5, "e"}, {1, "a2"}, {3, "c"}}));
}

TEST(Table, FindKeyGoesToTheFirstMatchInTableOrderAndIsExact) {
  testsupport::TempDir dir;
  const std::string path = dir.file("t.dat");
  CreateItemDatabase(path);
  Table table;
  OpenItems(table, path);
  AddItem(table, 1, "same");
  AddItem(table, 2, "Same");
  AddItem(table, 3, "same");

  // Keys compare exactly, case included. Of the two "same" rows, the first one added (id 1) is
  // found.
  ASSERT_TRUE(table.FindKey("ByUrl", std::string("same")));
  EXPECT_EQ(table.FieldByName("id").AsInteger(), 1);
  ASSERT_TRUE(table.FindKey("ByUrl", std::string("Same")));
  EXPECT_EQ(table.FieldByName("id").AsInteger(), 2);
  EXPECT_FALSE(table.FindKey("ByUrl", std::string("SAME")));
  // A failed FindKey leaves the cursor at Eof.
  EXPECT_TRUE(table.Eof());

  ASSERT_TRUE(table.FindKey("ByUrl", std::string("same")));
  table.Delete();  // the next match is now the later row
  ASSERT_TRUE(table.FindKey("ByUrl", std::string("same")));
  EXPECT_EQ(table.FieldByName("id").AsInteger(), 3);
  // An unknown index name is an error (NoSuchIndex), not a miss.
  EXPECT_EQ(CodeOf([&] { table.FindKey("NoSuch", 1); }), ErrorCode::NoSuchIndex);
}

TEST(Table, DeleteMovesTheCursorToTheNextRow) {
  testsupport::TempDir dir;
  const std::string path = dir.file("t.dat");
  CreateItemDatabase(path);
  Table table;
  OpenItems(table, path);
  for (int id = 1; id <= 3; ++id) AddItem(table, id, "u" + std::to_string(id));
  ASSERT_TRUE(table.FindKey("ById", 2));
  table.Delete();
  // Delete moves the cursor to the next row in table order. Deleting the last row leaves it at
  // Eof, where a further Delete throws AtEof.
  ASSERT_FALSE(table.Eof());
  EXPECT_EQ(table.FieldByName("id").AsInteger(), 3);
  table.Delete();
  EXPECT_TRUE(table.Eof());
  EXPECT_EQ(table.RecordCount(), 1u);
  EXPECT_EQ(CodeOf([&] { table.Delete(); }), ErrorCode::AtEof);
  EXPECT_EQ(ReadItems(path), (Rows{{1, "u1"}}));
}

TEST(Table, FieldsCutTextsAndReadUnsetValuesAsEmpty) {
  testsupport::TempDir dir;
  const std::string path = dir.file("t.dat");
  CreateItemDatabase(path);
  Table table;
  OpenItems(table, path);
  table.Append();
  // url was created with size 20, so the 25 x's are stored as the first 20.
  table.FieldByName("url").SetString(std::string(25, 'x'));
  table.Post();
  table.First();
  EXPECT_EQ(table.FieldByName("url").AsString(), std::string(20, 'x'));
  // id was never set: it reads as 0 through AsInteger but as an empty string through AsString.
  EXPECT_EQ(table.FieldByName("id").AsInteger(), 0);
  EXPECT_EQ(table.FieldByName("id").AsString(), "");
  EXPECT_FALSE(table.FieldByName("flag").AsBoolean());
  EXPECT_EQ(CodeOf([&] { table.FieldByName("nope"); }), ErrorCode::NoSuchField);
  // Once Post has finished, the table is no longer appending or editing, so setting a field or
  // posting again throws BadState.
  EXPECT_EQ(CodeOf([&] { table.FieldByName("id").SetInteger(1); }), ErrorCode::BadState);
  EXPECT_EQ(CodeOf([&] { table.Post(); }), ErrorCode::BadState);
}

TEST(Table, CreationRefusesAnExistingFileAndUnknownAlgorithms) {
  testsupport::TempDir dir;
  const std::string path = dir.file("t.dat");
  CreateItemDatabase(path);
  tabledb::CreateSettings settings;
  // An existing file is refused even with default settings. The unknown algorithm name is then
  // tried on a new path, so it fails with Unsupported rather than AlreadyExists.
  EXPECT_EQ(CodeOf([&] { tabledb::Database::CreateDatabase(path, settings); }), ErrorCode::AlreadyExists);
  settings.encryptionAlgorithm = "Rot13";
  EXPECT_EQ(CodeOf([&] { tabledb::Database::CreateDatabase(dir.file("u.dat"), settings); }), ErrorCode::Unsupported);
  tabledb::Database db;
  db.SetFileName(path);
  db.SetPassword(kPassword);
  // A table name already present is refused even when the field list is empty.
  EXPECT_EQ(CodeOf([&] { db.CreateTable("item", {}); }), ErrorCode::AlreadyExists);
  Table missing;
  missing.SetDatabaseName(path);
  missing.SetTableName("nothing");
  missing.SetPassword(kPassword);
  EXPECT_EQ(CodeOf([&] { missing.Open(); }), ErrorCode::NoSuchTable);
}

TEST_F(TwoUsers, RowsWrittenThroughAnotherHandleAreSeenOnTheNextRead) {
  AddItem(mine, 1, "mine");
  // The expected order 1, 2, 3 shows each handle sees the other's rows before writing, and FindKey
  // on either handle finds rows the other added.
  AddItem(theirs, 2, "theirs");  // catches up with ours before it appends
  AddItem(mine, 3, "mine again");

  ASSERT_TRUE(mine.FindKey("ByUrl", std::string("theirs")));
  ASSERT_TRUE(theirs.FindKey("ByUrl", std::string("mine again")));
  EXPECT_EQ(ReadItems(path), (Rows{{1, "mine"}, {2, "theirs"}, {3, "mine again"}}));

  theirs.First();
  theirs.Delete();
  // A delete through theirs makes id 1 unfindable through mine as well.
  EXPECT_FALSE(mine.FindKey("ById", 1));
}

TEST(Table, CompactionWaitsUntilNobodyElseHasTheFileOpen) {
  testsupport::TempDir dir;
  const std::string path = dir.file("t.dat");
  CreateItemDatabase(path);
  {
    Table table;
    OpenItems(table, path);
    for (int id = 1; id <= 20; ++id) AddItem(table, id, "u" + std::to_string(id));
    // After a Delete the cursor has already moved on, so only the edit branch calls Next. Odd ids
    // go and even ids are flagged, which leaves the ten rows 2, 4, ..., 20.
    for (table.First(); !table.Eof();) {
      if (table.FieldByName("id").AsInteger() % 2) {
        table.Delete();
      } else {
        table.Edit();
        table.FieldByName("flag").SetBoolean(true);
        table.Post();
        table.Next();
      }
    }
  }
  const Rows before = ReadItems(path);
  const std::string bytesBefore = ReadFileBytes(path);

  tabledb::Database db;
  db.SetFileName(path);
  db.SetPassword(kPassword);
  Table table;
  OpenItems(table, path);
  ASSERT_TRUE(table.FindKey("ById", 10));
  {
    Table other;
    OpenItems(other, OtherUserPath(dir, "t.dat"));
    // While other holds the file under the second name, Compact returns false and leaves the bytes
    // as they were. table, opened under the same name as db, does not block it.
    EXPECT_FALSE(db.Compact());
    EXPECT_EQ(ReadFileBytes(path), bytesBefore);
  }
  EXPECT_TRUE(db.Compact());
  EXPECT_LT(ReadFileBytes(path).size(), bytesBefore.size());
  // After compaction the cursor still stands on id 10 and its flag, even though the file was
  // rewritten.
  EXPECT_FALSE(table.Eof());  // the cursor still stands on its row
  EXPECT_EQ(table.FieldByName("id").AsInteger(), 10);
  EXPECT_TRUE(table.FieldByName("flag").AsBoolean());
  AddItem(table, 99, "after");
  // db and table are closed before ReadItems opens the file afresh.
  db.Disconnect();
  table.Close();

  Rows expected = before;
  expected.emplace_back(99, "after");
  EXPECT_EQ(ReadItems(path), expected);
  EXPECT_FALSE(std::filesystem::exists(path + ".compact"));
}

TEST(Table, OpeningAFileOfMostlyDeadRecordsCompactsIt) {
  testsupport::TempDir dir;
  const std::string path = dir.file("t.dat");
  CreateItemDatabase(path);
  {
    Table table;
    OpenItems(table, path);
    AddItem(table, 1, "kept");
    AddItem(table, 2, "resumed");
    // A download saving its resume position again and again.
    for (int save = 0; save < 1100; ++save) {
      ASSERT_TRUE(table.FindKey("ById", 2));
      table.Edit();
      table.FieldByName("flag").SetBoolean(save % 2 == 0);
      table.Post();
    }
  }
  const size_t grown = ReadFileBytes(path).size();
  EXPECT_EQ(ReadItems(path), (Rows{{1, "kept"}, {2, "resumed"}}));  // opening compacts
  // The file shrinks below a tenth of its grown size, and a second open returns the same rows.
  EXPECT_LT(ReadFileBytes(path).size(), grown / 10);
  EXPECT_EQ(ReadItems(path), (Rows{{1, "kept"}, {2, "resumed"}}));
}

// With a numbered field, a row that brings 0 or a number already held is given one more than the
// largest held. NextNumber reports that value across both handles.
TEST_F(TwoUsers, ANumberedFieldStaysUniqueAcrossEditsAndDeletes) {
  mine.SetNumberedField("id");
  theirs.SetNumberedField("id");

  AddItem(mine, 0, "none brought");     // numbered: 1
  AddItem(mine, 7, "free");             // a free number of its own is kept
  EXPECT_EQ(theirs.NextNumber(), 8);    // sees the other handle's rows
  AddItem(theirs, 7, "taken");          // held already: numbered 8
  AddItem(mine, 7, "taken again");      // numbered 9, after theirs
  ASSERT_TRUE(mine.FindKey("ById", 9));
  mine.Edit();                          // an edit keeps its number
  mine.FieldByName("url").SetString("edited");
  mine.Post();
  mine.Delete();                        // the largest goes: 9 is free again
  EXPECT_EQ(mine.NextNumber(), 9);
  EXPECT_EQ(ReadItems(path), (Rows{{1, "none brought"}, {7, "free"}, {8, "taken"}}));

  Table plain;
  OpenItems(plain, path);
  // A table with no numbered field set refuses NextNumber with NoSuchField.
  EXPECT_EQ(CodeOf([&] { plain.NextNumber(); }), ErrorCode::NoSuchField);
}
