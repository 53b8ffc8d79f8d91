// A process that ends with the catalogue still open ends cleanly: the store's
// own bookkeeping outlives the global objects that hold it (natively this
// runs under AddressSanitizer, which fails the exit code otherwise).
#include <gtest/gtest.h>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

TEST(CatalogueExit, ReturningFromMainWithTheCatalogueOpenEndsCleanly) {
  testsupport::TempDir dir;
  for (int start = 0; start < 2; ++start) {  // creating it, then opening it
    testsupport::ChildProcess program(testsupport::HelperProgram("catalogue_open_and_return"),
                                      {dir.file("reelkeep.dat")});
    EXPECT_EQ(program.Wait(), 0) << "start " << start;
  }
}
