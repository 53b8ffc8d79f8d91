// The crash log's six lines, appended to what the file holds.
#include <gtest/gtest.h>

#include <string>

#include "mainwindow/crashLog.h"
#include "tests/support/TempDir.h"

namespace {

// Every entry opens with an empty CR LF line and then this rule of 34 dashes, so appended entries
// stay apart.
const std::string kRule(34, '-');

TEST(CrashLog, TheFirstEntryCreatesTheFileWithSixCrLfLines) {
  testsupport::TempDir dir;
  const std::string path = dir.file("err.log");
  // The third field false keeps the time after the date; the next test sets it true and only the
  // date is written.
  const CrashTime at{"21.03.2024", "14:05:09", false};
  ASSERT_TRUE(AppendCrashLog(path, CrashLogEntry(at, "EAccessViolation", "bad read", "deleteFromModalFormList")));
  // The labels are padded so every colon sits in the same column, and each of the six lines, the
  // empty one included, ends in CR LF.
  EXPECT_EQ(testsupport::ReadFileBytes(path),
            "\r\n" + kRule + "\r\n"
            "Exception Time   : 21.03.2024 14:05:09\r\n"
            "Exception Class  : EAccessViolation\r\n"
            "Exception Message: bad read\r\n"
            "Exception Place  : deleteFromModalFormList\r\n");
}

TEST(CrashLog, EntriesAppendAndMidnightLeavesTheTimeOut) {
  testsupport::TempDir dir;
  const std::string path = dir.file("err.log");
  testsupport::WriteFileBytes(path, "earlier line\n");  // a line without CR is kept, ended CR LF
  // With the flag true the time line holds just "1/2/2024" with no trailing space, while the empty
  // place still leaves "Exception Place  : " with its space.
  ASSERT_TRUE(AppendCrashLog(path, CrashLogEntry({"1/2/2024", "0:00:00", true}, "A", "m", "")));
  ASSERT_TRUE(AppendCrashLog(path, CrashLogEntry({"1/2/2024", "0:00:01", false}, "B", "n", "p")));
  EXPECT_EQ(testsupport::ReadFileBytes(path),
            "earlier line\r\n"
            "\r\n" + kRule + "\r\nException Time   : 1/2/2024\r\nException Class  : A\r\n"
            "Exception Message: m\r\nException Place  : \r\n"
            "\r\n" + kRule + "\r\nException Time   : 1/2/2024 0:00:01\r\nException Class  : B\r\n"
            "Exception Message: n\r\nException Place  : p\r\n");
}

TEST(CrashLog, AnUnwritableLogIsDroppedWithoutRaising) {
  testsupport::TempDir dir;
  // A folder where the file should be: it can be neither read nor written.
  const std::string path = dir.file("");
  // The failure comes back only as a false result; an exception escaping here would fail the test.
  EXPECT_FALSE(AppendCrashLog(path, {"x"}));
  // Missing parent folders are not created, so the append fails.
  EXPECT_FALSE(AppendCrashLog(dir.file("missing/folder/err.log"), {"x"}));
}

TEST(CrashLog, AnEntryForAnExceptionCarriesThePlaceMarker) {
  testsupport::TempDir dir;
  // AppendCrashEntry takes the place from this global, and it is cleared straight after so later
  // tests start with an empty marker.
  ExceptionPlace = "deleteFromModalFormList";
  ASSERT_TRUE(AppendCrashEntry(dir.file("err.log"), "std::out_of_range", "id 5 is outside"));
  ExceptionPlace.clear();
  const std::string text = testsupport::ReadFileBytes(dir.file("err.log"));
  // The time comes from the clock, so only the text before it is compared and the remaining lines
  // are searched for.
  EXPECT_TRUE(text.starts_with("\r\n" + kRule + "\r\nException Time   : ")) << text;
  EXPECT_NE(text.find("\r\nException Class  : std::out_of_range\r\n"
                      "Exception Message: id 5 is outside\r\n"
                      "Exception Place  : deleteFromModalFormList\r\n"),
            std::string::npos);
}

}  // namespace
