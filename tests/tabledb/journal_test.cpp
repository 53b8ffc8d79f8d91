// What the file promises: a write that never finished costs only itself,
// damage and a wrong password are refused without touching the file, and
// nothing of a row is readable in the file's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "tabledb/osfile.h"
#include "tests/support/TempDir.h"
#include "tests/tabledb/fixture.h"

using namespace tabledbtest;
using tabledb::ErrorCode;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

struct TwoStates {
  std::string before;  // file bytes with rows 1 and 2
  std::string after;   // the same plus the last write (row 3)
};

TwoStates MakeFileWithLastWrite(const std::string& path) {
  CreateItemDatabase(path);
  tabledb::Table table;
  OpenItems(table, path);
  AddItem(table, 1, "first");
  AddItem(table, 2, "second");
  TwoStates states;
  states.before = ReadFileBytes(path);
  AddItem(table, 3, "the last write");
  states.after = ReadFileBytes(path);
  return states;
}

ErrorCode OpenError(const std::string& path, const std::string& password = kPassword) {
  try {
    tabledb::Table table;
    OpenItems(table, path, password);
  } catch (const tabledb::Error& error) {
    return error.code();
  }
  ADD_FAILURE() << "opened without error";
  return ErrorCode::Io;
}

const Rows kEarlierState{{1, "first"}, {2, "second"}};

}  // namespace

TEST(Journal, ACutAtAnyByteOfTheLastWriteLosesOnlyThatWrite) {
  testsupport::TempDir dir;
  const TwoStates states = MakeFileWithLastWrite(dir.file("source.dat"));
  ASSERT_GT(states.after.size(), states.before.size());
  for (size_t cut = states.before.size(); cut < states.after.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const std::string path = dir.file("cut" + std::to_string(cut) + ".dat");
    WriteFileBytes(path, states.after.substr(0, cut));
    EXPECT_EQ(ReadItems(path), kEarlierState);
    EXPECT_EQ(ReadFileBytes(path), states.before);  // the torn record is gone from the file
  }
}

TEST(Journal, ATailLeftAsZerosByACrashIsCutOff) {
  testsupport::TempDir dir;
  const TwoStates states = MakeFileWithLastWrite(dir.file("source.dat"));
  const std::string path = dir.file("zeros.dat");
  WriteFileBytes(path, states.before + std::string(states.after.size() - states.before.size(), '\0'));
  EXPECT_EQ(ReadItems(path), kEarlierState);
  // A later write lands where the torn one was.
  {
    tabledb::Table table;
    OpenItems(table, path);
    AddItem(table, 4, "next");
  }
  Rows expected = kEarlierState;
  expected.emplace_back(4, "next");
  EXPECT_EQ(ReadItems(path), expected);
}

TEST(Journal, DamageBeforeTheLastRecordIsRefusedAndChangesNothing) {
  testsupport::TempDir dir;
  const TwoStates states = MakeFileWithLastWrite(dir.file("source.dat"));
  const size_t headerSize = 88;
  struct Case {
    const char* where;
    size_t offset;
    ErrorCode expected;
  };
  const Case cases[] = {
      {"header salt", 40, ErrorCode::NotADatabase},
      {"first record length", headerSize + 1, ErrorCode::Damaged},
      {"first record payload", headerSize + 20, ErrorCode::Damaged},
      {"middle of the file", states.before.size() - 10, ErrorCode::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    std::string damaged = states.after;
    damaged[c.offset] = static_cast<char>(damaged[c.offset] ^ 0x10);
    const std::string path = dir.file(std::string("damaged-") + std::to_string(c.offset) + ".dat");
    WriteFileBytes(path, damaged);
    EXPECT_EQ(OpenError(path), c.expected);
    EXPECT_EQ(ReadFileBytes(path), damaged);
  }
}

TEST(Journal, AWrongPasswordIsRefusedAndChangesNothing) {
  testsupport::TempDir dir;
  const TwoStates states = MakeFileWithLastWrite(dir.file("source.dat"));
  const std::string path = dir.file("torn.dat");
  const std::string torn = states.after.substr(0, states.after.size() - 3);
  WriteFileBytes(path, torn);
  EXPECT_EQ(OpenError(path, "not the password"), ErrorCode::WrongPassword);
  EXPECT_EQ(ReadFileBytes(path), torn);  // not even the torn tail was cut
  WriteFileBytes(dir.file("junk.dat"), std::string(200, 'j'));
  EXPECT_EQ(OpenError(dir.file("junk.dat")), ErrorCode::NotADatabase);
}

TEST(Journal, TheFileHoldsNoPlainTextOfTablesOrRows) {
  testsupport::TempDir dir;
  const TwoStates states = MakeFileWithLastWrite(dir.file("source.dat"));
  for (const char* text : {"item", "ById", "url", "first", "second", "the last write", "secret pass"})
    EXPECT_EQ(states.after.find(text), std::string::npos) << text;
}

// Past a megabyte and a few thousand records, a file is read, checked and
// deciphered by two threads: their shares must meet exactly, and damage, a
// torn last record and a wrong password are found wherever they lie.
TEST(Journal, ALargeFileReadsBackWholeAndItsFaultsAreFoundInEitherHalf) {
  testsupport::TempDir dir;
  const std::string path = dir.file("large.dat");
  CreateItemDatabase(path);
  Rows written;
  {
    tabledb::Table table;
    OpenItems(table, path);
    while (std::filesystem::file_size(path) < (1u << 20) + 4096 || written.size() < 5000)
      for (int n = 0; n < 1000; ++n) {
        const int64_t id = static_cast<int64_t>(written.size()) + 1;
        written.emplace_back(id, "row " + std::to_string(id));
        AddItem(table, id, written.back().second);
      }
  }
  EXPECT_EQ(ReadItems(path), written);

  const std::string whole = ReadFileBytes(path);
  const size_t middle = 88 + (whole.size() - 88) / 2;
  struct Damage {
    const char* where;
    size_t offset;
  };
  for (const Damage& damage : {Damage{"earlier half", whole.size() / 4}, Damage{"just before the middle", middle - 1},
                               Damage{"at the middle", middle}, Damage{"later half", whole.size() / 4 * 3}}) {
    SCOPED_TRACE(damage.where);
    std::string damaged = whole;
    damaged[damage.offset] = static_cast<char>(damaged[damage.offset] ^ 0x10);
    const std::string damagedPath = dir.file(std::string("damaged-") + std::to_string(damage.offset) + ".dat");
    WriteFileBytes(damagedPath, damaged);
    EXPECT_EQ(OpenError(damagedPath), ErrorCode::Damaged);
    EXPECT_EQ(ReadFileBytes(damagedPath), damaged);
  }

  // The last record's checksum failing or its bytes cut short: a write that never finished.
  Rows earlier = written;
  earlier.pop_back();
  std::string badLast = whole;
  badLast.back() = static_cast<char>(badLast.back() ^ 0x10);
  for (const std::string& torn : {badLast, whole.substr(0, whole.size() - 3)}) {
    const std::string tornPath = dir.file("torn.dat");
    WriteFileBytes(tornPath, torn);
    EXPECT_EQ(OpenError(tornPath, "not the password"), ErrorCode::WrongPassword);
    EXPECT_EQ(ReadFileBytes(tornPath), torn);
    EXPECT_EQ(ReadItems(tornPath), earlier);
    EXPECT_LT(std::filesystem::file_size(tornPath), torn.size());
  }
}

// A journal is read into one block; a large one is cut from a larger mapping
// so as to start on a large-page boundary. Blocks of awkward sizes, alive
// together, each hold their own bytes up to the last.
TEST(Journal, LargeBlocksHoldEveryByteAndKeepApart) {
  const size_t sizes[] = {tabledb::kSystemBlockFrom, tabledb::kSystemBlockFrom + 1, (2u << 20) - 1, 2u << 20,
                          (5u << 20) + 123};
  std::vector<tabledb::Block> blocks;
  for (size_t n = 0; n < std::size(sizes); ++n) {
    blocks.push_back(tabledb::NewBlock(sizes[n]));
    std::fill_n(blocks.back().get(), sizes[n], static_cast<char>('a' + n));
  }
  for (size_t n = 0; n < std::size(sizes); ++n) {
    SCOPED_TRACE(sizes[n]);
    const char* bytes = blocks[n].get();
    EXPECT_EQ(std::count(bytes, bytes + sizes[n], static_cast<char>('a' + n)), static_cast<std::ptrdiff_t>(sizes[n]));
  }
}
