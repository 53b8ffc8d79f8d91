// reelkeep.exe as its own process on a private catalogue (the install folder
// in HKCU points at a temporary folder): one instance, "-mini", and the
// messages another process sends it.
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <string>
#include <vector>

#include "catalogue/appDao.h"
#include "mainwindow/saveUrlData.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/support/HttpServer.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/RunningProgram.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::PumpUntil;

// reelkeep.exe as its own process, found by its main window's class.
class Program : public testsupport::RunningProgram {
 public:
  explicit Program(const std::string& argument = "")
      : RunningProgram(testsupport::HelperProgram("reelkeep"),
                       argument.empty() ? std::vector<std::string>{} : std::vector{argument}, "TReelkeepMain") {}
  // Exit code, or -1 while it runs after `ms`.
  int WaitExit(DWORD ms) { return ExitWithin(std::chrono::milliseconds(ms)).value_or(-1); }
  HWND MainWindowOf() const { return MainWindow(); }
};

// The first visible child window of a class (the category tree, the item list).
HWND VisibleChild(HWND parent, const char* className, int columnZeroWidth = 0) {
  struct Search {
    const char* cls;
    int width;
    HWND found;
  } search{className, columnZeroWidth, nullptr};
  EnumChildWindows(
      parent,
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        char name[64] = "";
        GetClassNameA(hwnd, name, sizeof name);
        if (std::string(name) != s->cls || !IsWindowVisible(hwnd)) return TRUE;
        if (s->width && SendMessageA(hwnd, LVM_GETCOLUMNWIDTH, 0, 0) != s->width) return TRUE;
        s->found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    RegCreateKeyExA(HKEY_CURRENT_USER, "SoftWare\\reelkeep", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    char saved[512] = "";
    DWORD size = sizeof saved;
    hadInstallPath_ = RegQueryValueExA(key_, "installpath", nullptr, nullptr, reinterpret_cast<BYTE*>(saved),
                                       &size) == ERROR_SUCCESS;
    if (hadInstallPath_) savedInstallPath_ = saved;
    const std::string folder = dir.file("");
    RegSetValueExA(key_, "installpath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>(folder.size() + 1));
    // As the page extension does: the event exists before the program starts.
    creating_ = CreateEventA(nullptr, TRUE, FALSE, "ReelkeepCreating");
    ResetEvent(creating_);
  }
  void TearDown() override {
    CloseHandle(creating_);
    if (hadInstallPath_)
      RegSetValueExA(key_, "installpath", 0, REG_SZ, reinterpret_cast<const BYTE*>(savedInstallPath_.c_str()),
                     static_cast<DWORD>(savedInstallPath_.size() + 1));
    else
      RegDeleteValueA(key_, "installpath");
    RegCloseKey(key_);
  }

  // Waits for the program to signal that its main window exists, then makes
  // the event ready for the next start.
  bool WaitCreated() {
    const bool created = WaitForSingleObject(creating_, 20000) == WAIT_OBJECT_0;
    ResetEvent(creating_);
    return created;
  }

  // The catalogue the program uses, opened by this process too.
  struct SharedCatalogue {
    explicit SharedCatalogue(const std::string& file) {
      DatabaseFileName = file;
      TAppDao::OpenDatabase();
    }
    ~SharedCatalogue() {
      TAppDao::CloseDatabase();
      DatabaseFileName.clear();
    }
    TCategoryDao categories;
    TFlashItemDao items;
  };

  testsupport::TempDir dir;

 private:
  HKEY key_ = nullptr;
  bool hadInstallPath_ = false;
  std::string savedInstallPath_;
  HANDLE creating_ = nullptr;
};

TEST_F(Shell, ASecondStartEndsAtOnceAndLeavesTheFirstAsItWas) {
  Program first("-mini");
  ASSERT_TRUE(WaitCreated());
  HWND main = first.MainWindowOf();
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(IsWindowVisible(main));  // -mini: hidden in the tray

  Program second;
  EXPECT_EQ(second.WaitExit(20000), 0);
  EXPECT_FALSE(IsWindowVisible(main));  // hidden stays hidden
  EXPECT_EQ(first.WaitExit(0), -1);
}

TEST_F(Shell, OnlyExactlyDashMiniStartsHidden) {
  {
    Program program("-MINI");
    ASSERT_TRUE(WaitCreated());
    ASSERT_TRUE(PumpUntil([&] { return program.MainWindowOf() && IsWindowVisible(program.MainWindowOf()); }));
  }
  Program program("-mini");
  ASSERT_TRUE(WaitCreated());
  HWND main = program.MainWindowOf();
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(IsWindowVisible(main));
  // The hot key brings it back (sent as the system would).
  PostMessageA(main, WM_HOTKEY, 0, MAKELPARAM(0, VK_F7));
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(main) != FALSE; }));
}

TEST_F(Shell, AnAddressHandedOverByAnotherProcessIsFiledAndDownloaded) {
  testsupport::HttpServer server;
  std::string movie(5000, '\0');
  for (size_t i = 0; i < movie.size(); ++i) movie[i] = static_cast<char>(i * 7);
  server.Serve("/handed.swf", testsupport::HttpReply::Page(movie, "application/x-shockwave-flash"));
  const std::string address = server.Url("/handed.swf");

  Program program;
  ASSERT_TRUE(WaitCreated());
  HWND main = program.MainWindowOf();
  ASSERT_NE(main, nullptr);
  HWND list = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (list = VisibleChild(main, WC_LISTVIEWA, 150)) != nullptr; }));
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);

  const std::string record = EncodeSaveUrlData({address, 6});
  COPYDATASTRUCT data{0, static_cast<DWORD>(record.size()), const_cast<char*>(record.data())};
  EXPECT_EQ(SendMessageA(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);

  // Filed under "Fun", queued, then downloaded into the category's folder.
  SharedCatalogue catalogue(dir.file("reelkeep.dat"));
  std::unique_ptr<TFlashItemObject> item;
  ASSERT_TRUE(PumpUntil([&] {
    item = catalogue.items.GetByUrl(address);
    return item && item->down_state == 'D';
  })) << "state " << (item ? item->down_state : '?');
  EXPECT_EQ(item->category_name, "Fun");
  const std::string file = item->FilePath();
  EXPECT_EQ(testsupport::ReadFileBytes(file), movie);
  DeleteFileA(file.c_str());
  // The finished item has left the "Downloading" view.
  EXPECT_TRUE(PumpUntil([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 0; }));
}

TEST_F(Shell, Ref1FromAnotherProcessRebuildsTheTree) {
  Program program;
  ASSERT_TRUE(WaitCreated());
  HWND main = program.MainWindowOf();
  ASSERT_NE(main, nullptr);
  HWND tree = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (tree = VisibleChild(main, WC_TREEVIEWA)) != nullptr; }));
  EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 7);

  {
    SharedCatalogue catalogue(dir.file("reelkeep.dat"));
    auto clips = catalogue.categories.NewCategory(5);
    clips->name = "Clips";
    clips->path = "c:\\clips\\";
    catalogue.categories.Insert(*clips);
  }
  const UINT ref1 = RegisterWindowMessageA("ref1");
  PostMessageA(main, ref1, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return SendMessageA(tree, TVM_GETCOUNT, 0, 0) == 8; }));
}

TEST_F(Shell, ClosingTheWindowEndsTheProgram) {
  Program program;
  ASSERT_TRUE(WaitCreated());
  ASSERT_TRUE(PumpUntil([&] { return program.MainWindowOf() != nullptr; }));
  PostMessageA(program.MainWindowOf(), WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitExit(10000), 0);
}

}  // namespace
