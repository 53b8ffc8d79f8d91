// Second process of the multi-process test: appends `count` rows tagged
// `tag` to the item table, then exits 0 (1 on any error).
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tests/tabledb/fixture.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tabledb_writer <file> <tag> <count>\n");
    return 2;
  }
  try {
    tabledb::Table table;
    tabledbtest::OpenItems(table, argv[1]);
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) tabledbtest::AddItem(table, i, std::string(argv[2]) + std::to_string(i));
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tabledb_writer: %s\n", error.what());
    return 1;
  }
}
