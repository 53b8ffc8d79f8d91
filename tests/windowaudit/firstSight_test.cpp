// reelkeep.exe started as a user starts it, on a fresh catalogue, looked at
// on the screen itself: what the display shows before anyone clicks. Under a
// window manager (scripts/test runs this under openbox) the first showing
// goes through its reparenting and maximizing.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <string>

#include "tests/support/PumpUntil.h"
#include "tests/support/RunningProgram.h"
#include "tests/support/TempDir.h"
#include "tests/windowaudit/windowAudit.h"

namespace {

using namespace std::chrono_literals;

// The program's install folder, and with it its catalogue, in a temporary
// folder for the test's length.
class InstallFolder {
 public:
  explicit InstallFolder(const std::string& folder) {
    RegCreateKeyExA(HKEY_CURRENT_USER, "SoftWare\\reelkeep", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    char saved[512] = "";
    DWORD size = sizeof saved;
    had_ = RegQueryValueExA(key_, "installpath", nullptr, nullptr, reinterpret_cast<BYTE*>(saved), &size) ==
           ERROR_SUCCESS;
    saved_ = saved;
    Set(folder);
  }
  ~InstallFolder() {
    if (had_)
      Set(saved_);
    else
      RegDeleteValueA(key_, "installpath");
    RegCloseKey(key_);
  }

 private:
  void Set(const std::string& folder) {
    RegSetValueExA(key_, "installpath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>(folder.size() + 1));
  }
  HKEY key_ = nullptr;
  bool had_ = false;
  std::string saved_;
};

int DistinctColours(const std::vector<COLORREF>& pixels) {
  return static_cast<int>(std::set<COLORREF>(pixels.begin(), pixels.end()).size());
}

// What became of a program whose main window never showed.
std::string Whereabouts(testsupport::RunningProgram& program, const std::string& crashLog) {
  const std::optional<int> exit = program.ExitWithin(0ms);
  std::string said = exit ? "it ended with " + std::to_string(*exit) : "it still runs";
  if (GetFileAttributesA(crashLog.c_str()) != INVALID_FILE_ATTRIBUTES)
    said += "; its crash log: " + testsupport::ReadFileBytes(crashLog);
  return said;
}

// Lets the window manager and the program finish the first showing.
void Settle() {
  const auto until = std::chrono::steady_clock::now() + 1500ms;
  testsupport::PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
}

class FirstSight : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  InstallFolder install{dir.file("")};
};

TEST_F(FirstSight, TheMenuBarShowsItsTitlesAndTheHangingWindowItsPicture) {
  testsupport::RunningProgram program(testsupport::HelperProgram("reelkeep"), {}, "TReelkeepMain");
  const HWND main = program.WaitMainWindow();
  ASSERT_NE(main, nullptr) << Whereabouts(program, dir.file("err.log"));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return IsWindowVisible(main) != FALSE; }));
  Settle();

  EXPECT_EQ(audit::MenuBarShown(main), audit::Findings{});

  // The hanging window, shown with the main window on a fresh catalogue.
  const HWND hanging = FindWindowA("TMiniForm", nullptr);
  ASSERT_NE(hanging, nullptr);
  RECT square{};
  GetWindowRect(hanging, &square);
  EXPECT_EQ(square.right - square.left, 40);
  EXPECT_GE(DistinctColours(audit::OnScreen(square)), 4) << "the hanging window shows as a plain square";
}

}  // namespace
