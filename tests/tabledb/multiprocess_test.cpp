// Two processes appending to one file at the same time lose no row.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/tabledb/fixture.h"

using namespace tabledbtest;

// Three writers append 150 rows each: two child processes tagged a and b, and this process tagged
// c. Ids run 0 to 149 in every writer and so repeat, which leaves the url as the only thing that
// tells rows apart.
TEST(MultiProcess, ConcurrentAppendsFromTwoProcessesAllArrive) {
  testsupport::TempDir dir;
  const std::string path = dir.file("shared.dat");
  CreateItemDatabase(path);
  const int count = 150;
  {
    testsupport::ChildProcess a(testsupport::HelperProgram("tabledb_writer"), {path, "a", std::to_string(count)});
    testsupport::ChildProcess b(testsupport::HelperProgram("tabledb_writer"), {path, "b", std::to_string(count)});
    // And this process writes at the same time.
    tabledb::Table table;
    OpenItems(table, path);
    for (int i = 0; i < count; ++i) AddItem(table, i, "c" + std::to_string(i));
    // The children are waited for inside the block, so this process keeps its table open until
    // both have finished.
    ASSERT_EQ(a.Wait(), 0);
    ASSERT_EQ(b.Wait(), 0);
  }
  const Rows rows = ReadItems(path);
  std::set<std::string> urls;
  for (const auto& row : rows) urls.insert(row.second);
  // 450 rows with 450 distinct urls shows that no row was lost or written twice.
  EXPECT_EQ(rows.size(), 3u * count);
  EXPECT_EQ(urls.size(), 3u * count);
  for (const char* tag : {"a", "b", "c"})
    for (int i = 0; i < count; ++i) EXPECT_TRUE(urls.count(tag + std::to_string(i))) << tag << i;
}
