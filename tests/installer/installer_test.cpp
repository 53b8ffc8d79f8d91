// ReelkeepSetup.exe as a user runs it: a silent install into a folder of the
// user's choosing, the installed program started, an upgrade over it, and the
// silent uninstall. The tests run in order and share one install; the suite
// puts back the registry values that the other tests of this prefix read.
#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "catalogue/appDao.h"
#include "tests/support/Process.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/RunningProgram.h"
#include "tests/support/TempDir.h"
#include "ui/res/version.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Registry key names compare without regard to case, so this spelling reaches the same key the
// tests check after setup.
const char kSettingsKey[] = "SoftWare\\reelkeep";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Reelkeep";
const char kMenuKey[] = "Software\\Microsoft\\Internet Explorer\\MenuExt\\Save flashes in this webpage";
const char kWineOverrides[] = "Software\\Wine\\DllOverrides";
// A catalogue entry written only to see that an upgrade keeps it; nothing fetches it.
const char kKeptUrl[] = "http://movies.example/kept.swf";

// The setup the build made, found from the test program's folder.
std::string SetupProgram() {
  // lexically_normal folds any ".." in the build-relative path without touching the disk.
  return (fs::path(testsupport::ExecutableDir()) / REELKEEP_SETUP_FROM_TEST).lexically_normal().string();
}

// Reads REG_SZ only: a missing value, another type or one longer than 1024 bytes gives nullopt,
// and RegGetValueA null-terminates what it returns.
std::optional<std::string> RegText(HKEY root, const char* key, const char* name) {
  char value[1024];
  DWORD size = sizeof value;
  if (RegGetValueA(root, key, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) return std::nullopt;
  return std::string(value);
}

// nullopt deletes the value, so writing back what RegText saved also restores a value that was
// absent; the key is created if missing, and the size counts the terminating null.
void SetRegText(HKEY root, const char* key, const char* name, const std::optional<std::string>& value) {
  HKEY handle = nullptr;
  if (RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) != ERROR_SUCCESS) return;
  if (value)
    RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                   static_cast<DWORD>(value->size() + 1));
  else
    RegDeleteValueA(handle, name);
  RegCloseKey(handle);
}

bool KeyExists(HKEY root, const char* key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

// What a Start-menu shortcut starts.
std::string ShortcutTarget(const fs::path& link) {
  // Needs COM set up on this thread, as SetUpTestSuite does; any failure gives "", which then
  // fails the path comparison.
  IShellLinkA* shellLink = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&shellLink))))
    return "";
  std::string target;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    char path[MAX_PATH] = "";
    if (SUCCEEDED(file->Load(link.wstring().c_str(), STGM_READ)) &&
        SUCCEEDED(shellLink->GetPath(path, MAX_PATH, nullptr, 0)))
      target = path;
    file->Release();
  }
  shellLink->Release();
  return target;
}

fs::path StartMenuFolder() {
  char programs[MAX_PATH] = "";
  // The current user's Start-menu programs folder; if the call fails the buffer stays empty and
  // the path is just "Reelkeep".
  SHGetFolderPathA(nullptr, CSIDL_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, programs);
  return fs::path(programs) / "Reelkeep";
}

class Installer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Runs once before the tests, which share one install and depend on running in their written
    // order.
    CoInitialize(nullptr);
    // Wine would copy the shortcuts into the host's desktop menus; an empty
    // override keeps its menu builder from starting (Windows ignores the key).
    savedMenuBuilder_ = RegText(HKEY_CURRENT_USER, kWineOverrides, "winemenubuilder.exe");
    SetRegText(HKEY_CURRENT_USER, kWineOverrides, "winemenubuilder.exe", "");
    // Saved before the first install so that TearDownTestSuite can put back the user's own values,
    // absence included.
    savedInstallPath_ = RegText(HKEY_CURRENT_USER, kSettingsKey, "installpath");
    savedHelpPath_ = RegText(HKEY_CURRENT_USER, kSettingsKey, "helppath");
    // Kept for the whole suite so that every test works in the same folder; deleted in
    // TearDownTestSuite.
    dir_ = new testsupport::TempDir;
    // A space in the folder, as under "Program Files": /D= takes it unquoted.
    folder_ = dir_->file("Reel Keep");
  }
  static void TearDownTestSuite() {
    // A failed test may leave the program or its traces behind.
    if (fs::exists(folder_ + "\\uninstall.exe")) Uninstall(" /RemoveLibrary");
    // These removals run whatever the uninstaller did, so a test that failed part-way still leaves
    // no entry, menu key or shortcuts behind.
    RegDeleteTreeA(HKEY_CURRENT_USER, kUninstallKey);
    RegDeleteTreeA(HKEY_CURRENT_USER, kMenuKey);
    std::error_code ignored;
    fs::remove_all(StartMenuFolder(), ignored);
    SetRegText(HKEY_CURRENT_USER, kSettingsKey, "installpath", savedInstallPath_);
    SetRegText(HKEY_CURRENT_USER, kSettingsKey, "helppath", savedHelpPath_);
    SetRegText(HKEY_CURRENT_USER, kWineOverrides, "winemenubuilder.exe", savedMenuBuilder_);
    delete dir_;
    CoUninitialize();
  }

  // Runs the setup silently into the test's folder, or where the last install
  // went; its exit code.
  static int Install(bool chooseFolder = true) {
    // /D= comes last and carries the folder unquoted even though it holds a space; without it the
    // setup picks its folder by itself.
    testsupport::ChildProcess setup("\"" + SetupProgram() + "\" /S" + (chooseFolder ? " /D=" + folder_ : ""));
    return setup.Wait(60s);
  }

  // Runs the uninstaller as "Apps and features" does for a quiet uninstall and
  // waits until it has removed itself and its entry.
  static bool Uninstall(const std::string& options = "") {
    // Prefers the command that the setup registered, so the quiet uninstall string itself is
    // exercised; once the entry is gone, the folder's uninstall.exe with /S is used instead.
    const std::optional<std::string> quiet = RegText(HKEY_CURRENT_USER, kUninstallKey, "QuietUninstallString");
    testsupport::ChildProcess uninstaller((quiet ? *quiet : "\"" + folder_ + "\\uninstall.exe\" /S") + options);
    if (!uninstaller.ExitWithin(30s)) return false;
    // The uninstaller runs on from a copy of itself so that it can delete the original.
    return testsupport::PumpUntil(
        [] { return !fs::exists(folder_ + "\\uninstall.exe") && !KeyExists(HKEY_CURRENT_USER, kUninstallKey); }, 30s);
  }

  static std::string File(const std::string& name) { return folder_ + "\\" + name; }

  // Static members outlive each test fixture, which lets one install carry from test to test.
  static inline testsupport::TempDir* dir_ = nullptr;
  static inline std::string folder_;
  static inline std::optional<std::string> savedInstallPath_, savedHelpPath_, savedMenuBuilder_;
};

TEST_F(Installer, SilentInstallWritesProgramsSettingsShortcutsAndUninstallEntry) {
  // The later tests rely on this install.
  ASSERT_EQ(Install(), 0);

  for (const char* name : {"reelkeep.exe", "reelview.exe", "none.swf", "help\\index.html", "fonts\\DejaVuSans.ttf",
                           "fonts\\LICENSE-DejaVu.txt", "uninstall.exe"})
    EXPECT_TRUE(fs::exists(File(name))) << name;
#ifdef REELKEEP_INSTALLS_MHK
  EXPECT_TRUE(fs::exists(File("mhk.dll")));
#endif

  EXPECT_EQ(RegText(HKEY_CURRENT_USER, kSettingsKey, "installpath"), folder_ + "\\");
  EXPECT_EQ(RegText(HKEY_CURRENT_USER, kSettingsKey, "helppath"), folder_ + "\\help\\index.html");

  EXPECT_EQ(RegText(HKEY_CURRENT_USER, kUninstallKey, "DisplayName"), "Reelkeep");
  EXPECT_EQ(RegText(HKEY_CURRENT_USER, kUninstallKey, "DisplayVersion"), REELKEEP_PRODUCT_VERSION_TEXT);
  EXPECT_EQ(RegText(HKEY_CURRENT_USER, kUninstallKey, "Publisher"), "Reelkeep");
  EXPECT_EQ(RegText(HKEY_CURRENT_USER, kUninstallKey, "DisplayIcon"), File("reelkeep.exe") + ",0");
  EXPECT_EQ(RegText(HKEY_CURRENT_USER, kUninstallKey, "UninstallString"), "\"" + File("uninstall.exe") + "\"");
  EXPECT_EQ(RegText(HKEY_CURRENT_USER, kUninstallKey, "QuietUninstallString"),
            "\"" + File("uninstall.exe") + "\" /S");
  // EstimatedSize is a DWORD counted in KiB.
  DWORD size = 0, bytes = sizeof size;
  EXPECT_EQ(RegGetValueA(HKEY_CURRENT_USER, kUninstallKey, "EstimatedSize", RRF_RT_REG_DWORD, nullptr, &size, &bytes),
            ERROR_SUCCESS);
  EXPECT_GT(size, 100u);  // KiB: the programs alone are larger than that

  const fs::path menu = StartMenuFolder();
  // Compared without case, because the shortcut may report the path in a different case.
  EXPECT_TRUE(_stricmp(ShortcutTarget(menu / "Reelkeep.lnk").c_str(), File("reelkeep.exe").c_str()) == 0);
  EXPECT_TRUE(_stricmp(ShortcutTarget(menu / "Flash Player of Reelkeep.lnk").c_str(), File("reelview.exe").c_str()) ==
              0);
}

TEST_F(Installer, PageExtensionIsCreatableByItsProgramIdentifier) {
#ifndef REELKEEP_INSTALLS_PAGE_EXTENSION
  GTEST_SKIP() << "reelkeepmenu.dll is not built in this tree";
#else
  ASSERT_TRUE(fs::exists(File("reelkeepmenu.dll")));
  EXPECT_EQ(RegText(HKEY_CURRENT_USER, kMenuKey, ""), "res://" + File("reelkeepmenu.dll") + "/MENU.HTM");
  CLSID clsid{};
  // Resolving the ProgID shows that the install registered the COM class; the object must then
  // expose "scan" as dispatch id 2.
  ASSERT_EQ(CLSIDFromProgID(L"mycom.ListFlash", &clsid), S_OK);
  IDispatch* lister = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&lister)),
            S_OK);
  OLECHAR name[] = L"scan";
  LPOLESTR names[] = {name};
  DISPID id = 0;
  EXPECT_EQ(lister->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  EXPECT_EQ(id, 2);
  lister->Release();
  // Asks COM to unload DLLs whose objects are all released, so this process stops holding
  // reelkeepmenu.dll.
  CoFreeUnusedLibraries();
#endif
}

TEST_F(Installer, InstalledProgramStartsAndAnUpgradeKeepsTheCatalogueAndSettings) {
  ASSERT_TRUE(fs::exists(File("reelkeep.exe")));
  {
    // Started from its Start-menu target, the program opens its catalogue in its folder.
    testsupport::RunningProgram reelkeep(File("reelkeep.exe"), {"-mini"}, "TReelkeepMain");
    HWND main = reelkeep.WaitMainWindow();
    EXPECT_TRUE(main);
    // WM_CLOSE lets the program shut down by itself, and the test expects exit code 0.
    if (main) PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(reelkeep.ExitWithin(15s), 0);
  }
  // The first run created the catalogue in the install folder.
  ASSERT_TRUE(fs::exists(File("reelkeep.dat")));

  // DatabaseFileName points the DAOs at the installed catalogue until it is cleared after the
  // upgrade check.
  DatabaseFileName = File("reelkeep.dat");
  bool preview = false;
  {
    TAppDao::OpenDatabase();
    TFlashItemDao items;
    auto item = items.NewFlashItem();
    item->url = kKeptUrl;
    item->down_state = 'D';
    item->category_id = 2;
    items.Insert(*item);
    TOptionsDao options;
    auto settings = options.Load();
    ASSERT_TRUE(settings);
    // The option is flipped from whatever it held, so finding it unchanged after the upgrade
    // proves the settings were kept and not reset to their default.
    preview = !settings->b_preview;
    settings->b_preview = preview;
    options.Save(*settings);
    // Closed before the setup runs, so that this process does not hold the catalogue file open.
    TAppDao::CloseDatabase();
  }

  ASSERT_EQ(Install(false), 0);  // an upgrade finds the folder by itself

  TAppDao::OpenDatabase();
  auto kept = TFlashItemDao().GetByUrl(kKeptUrl);
  auto settings = TOptionsDao().Load();
  TAppDao::CloseDatabase();
  DatabaseFileName.clear();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->down_state, 'D');
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->b_preview, preview);
  EXPECT_EQ(RegText(HKEY_CURRENT_USER, kSettingsKey, "installpath"), folder_ + "\\");
}

TEST_F(Installer, UninstallEndsReelkeepRemovesWhatSetupWroteAndKeepsTheLibrary) {
  ASSERT_TRUE(fs::exists(File("uninstall.exe")));
  // err.log is not one of the setup's files, so the uninstaller must leave it in place.
  std::ofstream(File("err.log")) << "\r\n----------------------------------\r\n";
  // Left running so that the uninstall must end it.
  testsupport::RunningProgram reelkeep(File("reelkeep.exe"), {"-mini"}, "TReelkeepMain");
  ASSERT_TRUE(reelkeep.WaitMainWindow());

  ASSERT_TRUE(Uninstall());
  EXPECT_TRUE(reelkeep.ExitWithin(5s)) << "Reelkeep still runs";

  // Names that may never have been installed are checked too: none may remain.
  for (const char* name : {"reelkeep.exe", "reelview.exe", "reelkeepmenu.dll", "mhk.dll", "none.swf", "help",
                           "fonts", "uninstall.exe"})
    EXPECT_FALSE(fs::exists(File(name))) << name;
  // The catalogue is the user's library and stays after an ordinary uninstall.
  EXPECT_TRUE(fs::exists(File("reelkeep.dat")));
  EXPECT_TRUE(fs::exists(File("err.log")));

  EXPECT_FALSE(RegText(HKEY_CURRENT_USER, kSettingsKey, "installpath"));
  EXPECT_FALSE(RegText(HKEY_CURRENT_USER, kSettingsKey, "helppath"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kUninstallKey));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kMenuKey));
  EXPECT_FALSE(fs::exists(StartMenuFolder()));
  CLSID clsid{};
  EXPECT_NE(CLSIDFromProgID(L"mycom.ListFlash", &clsid), S_OK);
}

TEST_F(Installer, RemovingTheLibraryTooDeletesCatalogueAndMoviesButNoOtherFiles) {
  // Installs into the same folder again; the catalogue left by the last uninstall is still there.
  ASSERT_EQ(Install(), 0);
  ASSERT_TRUE(fs::exists(File("reelkeep.dat")));  // the earlier catalogue, found again
  const fs::path library = "C:\\my flashes";
  const fs::path category = library / "Installer test";
  fs::create_directories(category);
  // One movie and one other file in a category folder: /RemoveLibrary must delete the .swf and
  // leave notes.txt.
  std::ofstream(category / "movie.swf") << "FWS";
  std::ofstream(category / "notes.txt") << "mine";

  ASSERT_TRUE(Uninstall(" /RemoveLibrary"));
  std::string left;
  // The error_code form does not throw when the folder is already gone; whatever remains is listed
  // in the failure message.
  for (std::error_code e; const auto& entry : fs::directory_iterator(folder_, e)) left += entry.path().string() + " ";
  EXPECT_FALSE(fs::exists(folder_)) << left;
  EXPECT_FALSE(fs::exists(category / "movie.swf"));
  EXPECT_TRUE(fs::exists(category / "notes.txt"));
  std::error_code ignored;
  fs::remove_all(category, ignored);
  // fs::remove deletes a directory only when it is empty.
  fs::remove(library, ignored);  // only when empty
}

}  // namespace
