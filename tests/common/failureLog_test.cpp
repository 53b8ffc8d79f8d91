// The failure log: one line per failed call, in a file that never grows past
// its cap and always keeps the newest lines.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "common/failureLog.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

TEST(FailureLog, LinesNameTheCallTheErrorAndTheSubject) {
  struct Case {
    const char* errorText;
    const char* subject;
    const char* line;
  };
  const Case cases[] = {
      {"Access is denied", "c:\\movies\\a.swf",
       "2026-01-02 03:04:05  CreateFileA failed: error 5 (Access is denied): c:\\movies\\a.swf"},
      {"", "c:\\a", "2026-01-02 03:04:05  CreateFileA failed: error 5: c:\\a"},
      {"Access is denied", "", "2026-01-02 03:04:05  CreateFileA failed: error 5 (Access is denied)"},
      // A subject taken from outside cannot start a second line.
      {"two\r\nlines", "http://h/a\nb", "2026-01-02 03:04:05  CreateFileA failed: error 5 (two  lines): http://h/a b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FailureLine("2026-01-02 03:04:05", "CreateFileA", 5, c.errorText, c.subject), c.line);
}

TEST(FailureLog, AddressesLoseTheirLoginButNothingElse) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://user:secret@host/a.swf", "http://host/a.swf"},
      {"ftp://u@h:21/x", "ftp://h:21/x"},
      {"http://host/path?mail=a@b.org", "http://host/path?mail=a@b.org"},
      {"http://host/a@b.swf", "http://host/a@b.swf"},
      {"c:\\movies\\a.swf", "c:\\movies\\a.swf"},
  };
  for (const auto& [address, logged] : cases) EXPECT_EQ(AddressForLog(address), logged) << address;
}

TEST(FailureLog, TrimmingKeepsTheNewestWholeLinesWithinHalfTheCap) {
  EXPECT_EQ(TrimFailureLog("a\nb\n", 100), "a\nb\n");
  EXPECT_EQ(TrimFailureLog("first line\nsecond\nthird\n", 16), "third\n");
  EXPECT_EQ(TrimFailureLog("one very long line without end", 10), "");
}

TEST(FailureLog, AppendsToTheChosenFileAndStaysUnderTheCap) {
  testsupport::TempDir dir;
  const std::string path = dir.file("failures.log");
  SetFailureLogPath(path);
  LogFailure("WriteFile", 112, "c:\\movies\\first.swf");
  std::string text = testsupport::ReadFileBytes(path);
  EXPECT_NE(text.find("WriteFile failed: error 112"), std::string::npos) << text;
  EXPECT_NE(text.find(": c:\\movies\\first.swf\r\n"), std::string::npos) << text;

  const std::string subject(200, 'x');
  for (int i = 0; i < 1500; ++i) LogFailure("InternetReadFile", 12002, subject + std::to_string(i));
  text = testsupport::ReadFileBytes(path);
  EXPECT_LE(text.size(), kFailureLogCap);
  EXPECT_NE(text.find(subject + "1499\r\n"), std::string::npos) << "the newest line is kept";
  EXPECT_EQ(text.find("first.swf"), std::string::npos) << "the oldest lines went first";
  EXPECT_EQ(text.find("  InternetReadFile failed"), 19u) << "the file starts with a whole line";
  SetFailureLogPath("");
}

TEST(FailureLog, ALogThatCannotBeWrittenIsDroppedQuietly) {
  testsupport::TempDir dir;
  SetFailureLogPath(dir.file("missing/folder/failures.log"));
  LogFailure("CreateFileA", 3, "anything");
  SetFailureLogPath("");
  SUCCEED();
}

#ifdef _WIN32
TEST(FailureLog, SitsBesideTheProgramAndSpellsOutSystemErrors) {
  EXPECT_EQ(FailureLogPath(), testsupport::ExecutableDir() + "failures.log");
  EXPECT_FALSE(failurelog::SystemErrorText(2).empty());
}
#endif

}  // namespace
