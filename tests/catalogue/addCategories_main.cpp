// Second process of the concurrent-categories test: adds COUNT categories
// under "Downloaded" as the category dialog does, taking a record from
// NewCategory and storing it a moment later. Exits 0; 1 on a failure.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

#include "catalogue/catalogue.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: catalogue_add_categories <catalogue file> <name prefix> <count>\n");
    return 2;
  }
  try {
    TCatalogue catalogue(argv[1], CataloguePassword());
    for (int i = 0, count = std::atoi(argv[3]); i < count; ++i) {
      auto category = catalogue.NewCategory(2);
      category->name = argv[2] + std::to_string(i);
      // The dialog's pause, in which the other program may add its own.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      catalogue.AddCategory(*category);
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
