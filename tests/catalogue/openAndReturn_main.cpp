// Second process of the exit test: opens (creating) the catalogue at the
// given path and returns from main without closing it, as a program or a DLL
// unloaded by its host does. Exits 0; 1 when the catalogue cannot be opened.
#include <cstdio>
#include <exception>

#include "catalogue/appDao.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: catalogue_open_and_return <catalogue file>\n");
    return 2;
  }
  try {
    DatabaseFileName = argv[1];
    TAppDao::OpenDatabase();
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
