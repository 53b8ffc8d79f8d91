// The page extension as the browser meets it: reelkeepmenu.dll registered with
// regsvr32 in the test prefix and created through COM, given test documents;
// and its dialog made in this process. One reelkeep.exe, started by the
// server itself from an install folder whose name holds a blank, receives
// every hand-over of the suite.
#include <windows.h>
#include <commctrl.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/appDao.h"
#include "catalogue/delegate.h"
#include "forms/categoryTreeView.h"
#include "mainwindow/CategoryManageUnit.h"
#include "pageextension/UnitShowAllSwf.h"
#include "pageextension/mainProgram.h"
#include "pageextension/mycom.h"
#include "tests/support/FakeDocument.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TempDir.h"
#include "tests/swf/swfBuilder.h"
#include "ui/Dialogs.h"

namespace {

using testsupport::FakeElement;
using namespace std::chrono_literals;

// Runs a command line to its end; its exit code (ChildProcess::kEnded when it
// had to be ended after a minute).
int RunToEnd(std::string command) { return testsupport::ChildProcess(std::move(command)).Wait(60s); }

// Opens the key read-only just to see whether it opens, then closes it; a key that exists but
// refuses KEY_READ also reads as absent.
bool KeyExists(HKEY root, const std::string& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

std::string KeyValue(HKEY root, const std::string& key, const char* name) {
  char value[1024] = "";
  DWORD size = sizeof value;
  if (RegGetValueA(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) return "<none>";
  return value;
}

// StringFromGUID2 writes the braced registry form, 38 characters plus the terminator, which fits
// in 64; narrowing each character by a plain cast keeps it intact because that form holds only hex
// digits, hyphens and braces.
std::string GuidText(REFGUID guid) {
  wchar_t wide[64] = L"";
  StringFromGUID2(guid, wide, 64);
  std::string text;
  for (const wchar_t* c = wide; *c; ++c) text += static_cast<char>(*c);
  return text;
}

// Calls a method of the object by DISPID, with the document as its one argument.
HRESULT InvokeWithDocument(IDispatch* object, DISPID id, IDispatch* document) {
  // The document goes into the VARIANT without AddRef and the argument is never cleared, so the
  // caller's reference count is left as it was; only the result, which the server may fill, is
  // cleared.
  VARIANT argument;
  VariantInit(&argument);
  V_VT(&argument) = VT_DISPATCH;
  V_DISPATCH(&argument) = document;
  DISPPARAMS params{&argument, nullptr, 1, 0};
  VARIANT result;
  VariantInit(&result);
  const HRESULT outcome =
      object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
  VariantClear(&result);
  return outcome;
}

// The visible dialog of the server, wherever it was made.
HWND ShownDialog() {
  // FindWindowA matches top-level windows of any process by class and caption, so the dialog is
  // found wherever it was made; one that exists but is not yet visible counts as none.
  HWND dialog = FindWindowA("TFormShowAllSwf", TFormShowAllSwf::kCaption);
  return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
}

// EnumChildWindows visits every descendant, not only direct children, and the class compare
// ignores case, so buttons inside nested panels are found too, in enumeration order.
std::vector<HWND> ChildrenOfClass(HWND parent, const char* className) {
  struct Search {
    const char* cls;
    std::vector<HWND> found;
  } search{className, {}};
  EnumChildWindows(
      parent,
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        char name[64] = "";
        GetClassNameA(hwnd, name, sizeof name);
        if (lstrcmpiA(name, s->cls) == 0) s->found.push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string TextOf(HWND hwnd) {
  char text[512] = "";
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

// Acts on the server's dialog from a thread timer while a COM call runs its
// modal loop; closes the dialog when the action leaves it open, and gives up
// after twenty seconds.
class DialogDriver {
 public:
  // A timer made without a window gets no context in its callback, so the driver publishes itself
  // in the static current; a second live driver would replace the first. The 50 ms timer fires
  // only while this thread pumps messages, as it does inside the COM call's modal loop.
  explicit DialogDriver(std::function<void(HWND)> act) : act_(std::move(act)) {
    current = this;
    started_ = std::chrono::steady_clock::now();
    timer_ = SetTimer(nullptr, 0, 50, &DialogDriver::Tick);
  }
  // Clearing current makes any WM_TIMER still queued after the driver's scope find no driver and
  // return.
  ~DialogDriver() {
    KillTimer(nullptr, timer_);
    current = nullptr;
  }
  bool acted = false;
  // Captions of the dialog's check boxes, read before the action so they show the list as first
  // drawn.
  std::vector<std::string> checkBoxTexts;

 private:
  // Every 50 ms: with no visible dialog it waits; on the first tick that finds one it records the
  // check boxes and runs the action once; on that tick and each later one it posts WM_CLOSE while
  // the dialog window exists.
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    DialogDriver* self = current;
    if (!self) return;
    HWND dialog = ShownDialog();
    if (!dialog) {
      // After twenty seconds without a dialog the timer stops itself, so a call that never shows
      // one is not polled forever.
      if (std::chrono::steady_clock::now() - self->started_ > 20s) KillTimer(nullptr, self->timer_);
      return;
    }
    if (!self->acted) {
      self->acted = true;
      // BS_TYPEMASK isolates the button type from the other style bits, so only automatic and
      // plain check boxes are counted and push buttons such as Save are skipped.
      for (HWND box : ChildrenOfClass(dialog, "Button"))
        if ((GetWindowLongA(box, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX ||
            (GetWindowLongA(box, GWL_STYLE) & BS_TYPEMASK) == BS_CHECKBOX)
          self->checkBoxTexts.push_back(TextOf(box));
      self->act_(dialog);
    }
    // IsWindow skips an action that already destroyed the dialog; posting rather than sending lets
    // the close run in the dialog's own loop after this callback returns.
    if (IsWindow(dialog)) PostMessageA(dialog, WM_CLOSE, 0, 0);
  }

  static inline DialogDriver* current = nullptr;
  std::function<void(HWND)> act_;
  std::chrono::steady_clock::time_point started_;
  UINT_PTR timer_ = 0;
};

// Ticks the check box captioned with `address` and presses a button, as a user would.
void Tick(HWND dialog, const std::string& address) {
  // BM_SETCHECK changes the state without a BN_CLICKED notification, so the dialog sees the tick
  // only when it reads the state; every button captioned with the address is ticked.
  for (HWND box : ChildrenOfClass(dialog, "Button"))
    if (TextOf(box) == address) SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
}
// Sends the WM_COMMAND with BN_CLICKED that a clicked button sends its parent; the caption must
// match exactly, mnemonic ampersand included, as in "&Save".
void Press(HWND dialog, const std::string& caption) {
  for (HWND button : ChildrenOfClass(dialog, "Button"))
    if (TextOf(button) == caption)
      SendMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
}

// Answers every question with yes and keeps the texts.
class ScriptedDialogs : public ui::Dialogs {
 public:
  // Question and message texts in call order, so a test can check both what was said and that
  // nothing else was.
  std::vector<std::string> asked, shown;
  bool AskYesNo(const std::string& text, const std::string&) override {
    asked.push_back(text);
    return true;
  }
  void ShowMessage(const std::string& text) override { shown.push_back(text); }
};

// State is suite-wide: one install folder, one registration and one reelkeep.exe serve every test,
// so later tests see the categories and main program earlier ones leave, and the scan test expects
// to be the first to need the main program.
class PageExtension : public ::testing::Test {
 public:
  // Runs once: initialises COM on this thread, copies reelkeep.exe into a fresh folder whose name
  // holds a blank, points installpath at it after saving any value already there, and registers
  // the server.
  static void SetUpTestSuite() {
    CoInitialize(nullptr);
    dir = new testsupport::TempDir;
    installFolder = dir->file("Reel keep") + "\\";
    CreateDirectoryA(installFolder.c_str(), nullptr);
    CopyFileA((testsupport::ExecutableDir() + "reelkeep.exe").c_str(), (installFolder + "reelkeep.exe").c_str(),
              FALSE);
    RegCreateKeyExA(HKEY_CURRENT_USER, "SoftWare\\reelkeep", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    char saved[1024] = "";
    DWORD size = sizeof saved;
    // Records whether a previous value could be read into the buffer, so teardown either restores
    // it or deletes the test's value.
    hadInstallPath = RegQueryValueExA(key, "installpath", nullptr, nullptr, reinterpret_cast<BYTE*>(saved), &size) ==
                     ERROR_SUCCESS;
    savedInstallPath = saved;
    RegSetValueExA(key, "installpath", 0, REG_SZ, reinterpret_cast<const BYTE*>(installFolder.c_str()),
                   static_cast<DWORD>(installFolder.size() + 1));
    server = testsupport::ExecutableDir() + "reelkeepmenu.dll";
    // Quoted because the path may hold blanks; the exit code is kept for the first test to assert.
    registered = RunToEnd("regsvr32 /s \"" + server + "\"");
    // The dialogs made in this process share the catalogue of the install folder.
    pageext::StartCatalogue();
  }
  // Undoes setup in reverse: ends the suite's reelkeep.exe, unregisters the server, stops the
  // catalogue, restores or removes installpath, deletes the folder and ends COM.
  static void TearDownTestSuite() {
    if (HWND main = pageext::FindMainWindow()) {
      DWORD pid = 0;
      GetWindowThreadProcessId(main, &pid);
      // The handle is opened before WM_CLOSE is posted, so it still names the program if it exits
      // at once; after ten seconds without exit the program is ended with code 99.
      HANDLE program = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
      PostMessageA(main, WM_CLOSE, 0, 0);
      if (program && WaitForSingleObject(program, 10000) != WAIT_OBJECT_0) TerminateProcess(program, 99);
      if (program) CloseHandle(program);
    }
    RunToEnd("regsvr32 /s /u \"" + server + "\"");
    StopDelegates();
    StopCatalogueStore();
    if (hadInstallPath)
      RegSetValueExA(key, "installpath", 0, REG_SZ, reinterpret_cast<const BYTE*>(savedInstallPath.c_str()),
                     static_cast<DWORD>(savedInstallPath.size() + 1));
    else
      RegDeleteValueA(key, "installpath");
    RegCloseKey(key);
    delete dir;
    CoUninitialize();
  }

 protected:
  // The catalogue as it is on disk now, with what reelkeep.exe wrote.
  static std::unique_ptr<TFlashItemObject> FiledItem(const std::string& url) {
    // Restarting store and delegates makes them read the catalogue from disk again, so rows the
    // separate reelkeep.exe wrote become visible; delegates stop before the store and start after
    // it.
    StopDelegates();
    StopCatalogueStore();
    StartCatalogueStore();
    StartDelegates();
    return FlashItemDelegate->GetFlashItemByUrl(url);
  }
  // The one reelkeep.exe of the suite, started by the server's own rule when a
  // test runs before the one that starts it through scan.
  static void MainProgramRuns() {
    // Starts the program only when no window is found, so repeated calls keep the single instance.
    if (!pageext::FindMainWindow()) pageext::MakeSureMainProgramRuns();
    ASSERT_NE(nullptr, pageext::FindMainWindow());
  }
  // The running main program's trees show the root and every category of the catalogue.
  static bool MainTreeShowsTheCatalogue() {
    // Expects one tree item for the root plus one per category, so four categories give five; the
    // other process updates its trees on its own time, so messages are pumped until any of its
    // tree views holds exactly that count.
    const std::vector<HWND> trees = ChildrenOfClass(pageext::FindMainWindow(), WC_TREEVIEWA);
    // Refreshed first so the count includes categories added just before.
    CategoryDelegate->RefreshCategories();
    const auto nodes = static_cast<LRESULT>(1 + CategoryDelegate->GetCategoryList().size());
    return testsupport::PumpUntil([&] {
      for (HWND tree : trees)
        if (SendMessageA(tree, TVM_GETCOUNT, 0, 0) == nodes) return true;
      return false;
    });
  }

  static std::vector<std::string> Movies(int count) {
    std::vector<std::string> movies;
    for (int i = 0; i < count; ++i) movies.push_back("http://127.0.0.1:1/grid/m" + std::to_string(i) + ".swf");
    return movies;
  }
  static ui::TreeNode NodeNamed(TFormShowAllSwf& form, const std::string& text) {
    // The first node whose caption matches exactly; tests use the result as a truth value for
    // whether such a node exists.
    return form.tvwclass().Find([&](ui::TreeNode node) { return node.Text() == text; });
  }
  static IListFlash* MakeLister() {
    IListFlash* lister = nullptr;
    // EXPECT rather than ASSERT because a helper returning a value cannot use ASSERT; a failed
    // creation returns null for the caller to assert.
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_ListFlash, nullptr, CLSCTX_INPROC_SERVER, IID_IListFlash,
                                     reinterpret_cast<void**>(&lister)));
    return lister;
  }

  static inline testsupport::TempDir* dir = nullptr;
  static inline std::string installFolder, server, savedInstallPath;
  static inline HKEY key = nullptr;
  static inline bool hadInstallPath = false;
  static inline int registered = -1;
};

TEST_F(PageExtension, RegistersAClassThatClientsCreateByClsidAndProgIdAndCallByDispid) {
  ASSERT_EQ(0, registered);
  const std::string classKey = "CLSID\\" + GuidText(CLSID_ListFlash);
  // InprocServer32's default value must be the exact DLL path; the apartment model, ProgID and
  // type library version 1.0 follow, and the menu entry's default value points at the MENU.HTM
  // resource inside the DLL.
  EXPECT_EQ(server, KeyValue(HKEY_CLASSES_ROOT, classKey + "\\InprocServer32", nullptr));
  EXPECT_EQ("Apartment", KeyValue(HKEY_CLASSES_ROOT, classKey + "\\InprocServer32", "ThreadingModel"));
  EXPECT_EQ("mycom.ListFlash", KeyValue(HKEY_CLASSES_ROOT, classKey + "\\ProgID", nullptr));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "TypeLib\\" + GuidText(LIBID_mycom) + "\\1.0"));
  EXPECT_EQ("res://" + server + "/MENU.HTM",
            KeyValue(HKEY_CURRENT_USER,
                     "Software\\Microsoft\\Internet Explorer\\MenuExt\\Save flashes in this webpage", nullptr));

  CLSID byName{};
  ASSERT_EQ(S_OK, CLSIDFromProgID(L"mycom.ListFlash", &byName));
  EXPECT_TRUE(IsEqualCLSID(CLSID_ListFlash, byName));
  IDispatch* lister = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(byName, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&lister)));
  struct Name {
    const wchar_t* name;
    DISPID id;
  } names[] = {{L"dealdoc", 1}, {L"scan", 2}, {L"SCAN", 2}};
  for (const Name& n : names) {
    LPOLESTR text = const_cast<LPOLESTR>(n.name);
    DISPID id = 0;
    EXPECT_EQ(S_OK, lister->GetIDsOfNames(IID_NULL, &text, 1, LOCALE_USER_DEFAULT, &id));
    EXPECT_EQ(n.id, id);
  }

  // Failing documents, late and early bound: a failure HRESULT, no window
  // left, and every reference the server took given back.
  const long before = testsupport::FakeObjectsAlive();
  IDispatch* failing = testsupport::CreateFakeDocument({"http://host/", "complete", {{FakeElement::Movie, "a.swf"}}, true});
  EXPECT_TRUE(FAILED(InvokeWithDocument(lister, 1, failing)));
  // Dispatchable, but no document.
  EXPECT_TRUE(FAILED(InvokeWithDocument(lister, 1, lister)));
  IListFlash* early = MakeLister();
  ASSERT_NE(nullptr, early);
  EXPECT_TRUE(FAILED(early->dealdoc(failing)));
  EXPECT_TRUE(FAILED(early->dealdoc(nullptr)));
  EXPECT_EQ(nullptr, FindWindowA("TFormShowAllSwf", nullptr));
  failing->Release();
  EXPECT_EQ(before, testsupport::FakeObjectsAlive());
  early->Release();
  lister->Release();

  // The server may go only when no object, factory or lock is left.
  HMODULE module = GetModuleHandleA("reelkeepmenu.dll");
  ASSERT_NE(nullptr, module);
  auto canUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
  ASSERT_NE(nullptr, canUnload);
  // With every object released it reports S_OK; a held class factory makes it S_FALSE; after
  // LockServer(TRUE) the factory can go and the lock still holds the server; only
  // LockServer(FALSE) through a fresh factory, then its release, brings back S_OK.
  EXPECT_EQ(S_OK, canUnload());
  IClassFactory* factory = nullptr;
  ASSERT_EQ(S_OK, CoGetClassObject(CLSID_ListFlash, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)));
  EXPECT_EQ(S_FALSE, canUnload());
  factory->LockServer(TRUE);
  factory->Release();
  EXPECT_EQ(S_FALSE, canUnload());
  ASSERT_EQ(S_OK, CoGetClassObject(CLSID_ListFlash, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)));
  factory->LockServer(FALSE);
  factory->Release();
  EXPECT_EQ(S_OK, canUnload());
}

// Only an absolute folder yields a path: a drive with a backslash or a UNC share, with the
// separator added when missing, as D:\Reelkeep shows; a relative, driveless rooted, bare-drive or
// empty folder yields none.
TEST(MainProgramPath, IsReelkeepInsideAnAbsoluteInstallFolderOnly) {
  struct Case {
    const char* folder;
    const char* program;
  } cases[] = {
      {"C:\\Program Files\\Reelkeep\\", "C:\\Program Files\\Reelkeep\\reelkeep.exe"},
      {"D:\\Reelkeep", "D:\\Reelkeep\\reelkeep.exe"},
      {"\\\\server\\share\\", "\\\\server\\share\\reelkeep.exe"},
      {"Reelkeep\\", ""},
      {"\\Reelkeep\\", ""},
      {"C:", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.program, pageext::MainProgramPath(c.folder)) << c.folder;
}

TEST_F(PageExtension, ScanStartsTheMainProgramListsTheFlashMoviesAndQueuesTheTickedOnes) {
  // Not running yet: scan starts it from the install folder.
  ASSERT_EQ(nullptr, pageext::FindMainWindow());
  const std::string first = "http://127.0.0.1:1/scan/intro.swf";
  const std::string third = "http://127.0.0.1:1/media/third.swf";
  // Of five elements only the three movies are listed; the expected captions match the
  // PageMovieAddress cases: intro.swf loses its query and joins the page's folder despite the
  // slashes in the page's query, the upper-case address stays as written, /media/third.swf joins
  // the host.
  IDispatch* page = testsupport::CreateFakeDocument(
      {"http://127.0.0.1:1/scan/page.html?from=/a/b",
       "complete",
       {{FakeElement::Plain, "", "P"},
        {FakeElement::Movie, "intro.swf?loop=1"},
        {FakeElement::OtherObject, ""},
        {FakeElement::Movie, "HTTP://127.0.0.1:1/scan/second.swf"},
        {FakeElement::Movie, "/media/third.swf"}}});
  // Taken after the page exists, so the comparison after releasing the lister counts only
  // references the server took.
  const long before = testsupport::FakeObjectsAlive();
  IListFlash* lister = MakeLister();
  ASSERT_NE(nullptr, lister);
  HRESULT result = E_FAIL;
  {
    // Built before the call because the call blocks in the dialog's modal loop, where the driver's
    // timer fires.
    DialogDriver driver([&](HWND dialog) {
      // One dialog at a time: a second call while it is open is refused.
      EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_BUSY), lister->dealdoc(page));
      Tick(dialog, first);
      Tick(dialog, third);
      Press(dialog, "&Save");
    });
    // Through IDispatch, as a script calls it.
    result = InvokeWithDocument(lister, 2, page);
    EXPECT_TRUE(driver.acted);
    EXPECT_EQ((std::vector<std::string>{first, "HTTP://127.0.0.1:1/scan/second.swf", third}), driver.checkBoxTexts);
  }
  EXPECT_EQ(S_OK, result);
  EXPECT_NE(nullptr, pageext::FindMainWindow());
  lister->Release();
  EXPECT_EQ(before, testsupport::FakeObjectsAlive());
  page->Release();

  // Nothing chosen in the tree: the main program files them where it files unknown ids.
  auto filed = FiledItem(first);
  ASSERT_NE(nullptr, filed);
  EXPECT_EQ(2, filed->category_id);
  EXPECT_NE(nullptr, FiledItem(third));
  EXPECT_EQ(nullptr, FiledItem("HTTP://127.0.0.1:1/scan/second.swf"));
}

TEST_F(PageExtension, LaysTheMoviesOutTwoToARow) {
  struct Case {
    int movies;
    int listWidth;
    SIZE container;
  } cases[] = {{0, 337, {0, 0}}, {1, 337, {168, 188}}, {2, 337, {332, 188}}, {3, 353, {332, 372}}};
  for (const Case& c : cases) {
    TFormShowAllSwf form(Movies(c.movies));
    SCOPED_TRACE(c.movies);
    EXPECT_EQ(c.listWidth, form.scrbFlashList().Width());
    EXPECT_EQ(c.container.cx, form.pnlContainer().Width());
    EXPECT_EQ(c.container.cy, form.pnlContainer().Height());
    EXPECT_EQ(c.movies > 0, form.btnSave().Enabled());
    ASSERT_EQ(static_cast<size_t>(c.movies), form.Movies().size());
    for (int k = 0; k < c.movies; ++k) {
      const TPageMovieItem& item = form.Movies()[k];
      ui::Wnd cell = item.check->Parent();
      // Movie k=3, for example, sits at left 1×164+4=168 and top 1×184+4=188.
      EXPECT_EQ((k % 2) * 164 + 4, cell.Left());
      EXPECT_EQ((k / 2) * 184 + 4, cell.Top());
      EXPECT_EQ(160, cell.Width());
      EXPECT_EQ(180, cell.Height());
      EXPECT_EQ(item.url, item.check->Text());
      EXPECT_FALSE(item.check->Checked());
      EXPECT_EQ(item.url, form.Preview(k).Movie());
      EXPECT_EQ(160, form.Preview(k).Height());
    }
  }
}

TEST_F(PageExtension, PlaysEachListedMovie) {
  testsupport::HttpServer web;
  web.Serve("/live.swf", testsupport::HttpReply::Page(moviecontroltest::MakeSwf({}), "application/x-shockwave-flash"));
  TFormShowAllSwf form({web.Url("/live.swf")});
  // Serves a built movie locally and waits for the preview to report ready state 4, after which it
  // must be playing.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return form.Preview(0).ReadyState() == 4; }));
  EXPECT_TRUE(form.Preview(0).Playing());
}

TEST_F(PageExtension, SavesTheTickedMoviesUnderTheChosenCategoryCutTo100Characters) {
  MainProgramRuns();
  auto category = CategoryDelegate->NewCategory(2);
  category->name = "Page shelf";
  category->path = installFolder + "shelf\\";
  CategoryDelegate->AddCategory(*category);
  const int64_t shelf = category->id;

  const std::string longAddress = "http://127.0.0.1:1/" + std::string(131, 'x') + ".swf";
  // 19 characters of prefix, 131 x's and .swf make 154, well over the 100 kept.
  ASSERT_EQ(154u, longAddress.size());
  {
    TFormShowAllSwf form({longAddress, "http://127.0.0.1:1/save/unticked.swf"});
    EXPECT_EQ(-1, form.ChosenCategory());
    for (const char* system : {"Reelkeep", "Downloading", "Downloaded", "Deleted"}) {
      form.tvwclass().Select(NodeNamed(form, system));
      EXPECT_EQ(2, form.ChosenCategory()) << system;
    }
    ui::TreeNode node = NodeNamed(form, "Page shelf");
    ASSERT_TRUE(node);
    EXPECT_EQ("Downloaded", node.Parent().Text());
    form.tvwclass().Select(node);
    EXPECT_EQ(shelf, form.ChosenCategory());
    form.Movies()[0].check->SetChecked(true);
    form.btnSaveClick();
  }
  // The form was destroyed at the brace above; the item is looked up by the address's first 100
  // characters, the part that was filed.
  auto filed = FiledItem(longAddress.substr(0, 100));
  ASSERT_NE(nullptr, filed);
  EXPECT_EQ(shelf, filed->category_id);
  EXPECT_EQ(nullptr, FiledItem("http://127.0.0.1:1/save/unticked.swf"));
}

TEST_F(PageExtension, AddsACategoryThroughTheCategoryDialog) {
  MainProgramRuns();
  TFormShowAllSwf form({});
  form.tvwclass().Select(NodeNamed(form, "Downloaded"));
  bool shown = false;
  // The hook stands in for the modal loop: it checks that the hint names the selected parent as
  // [id,name], types a name and presses OK.
  ui::SetModalHook([&](ui::Form& dialog) {
    auto* categoryDialog = dynamic_cast<TCategoryManage*>(&dialog);
    ASSERT_NE(nullptr, categoryDialog) << dialog.Text();
    shown = true;
    EXPECT_EQ("Sub Category of : [2,Downloaded]", categoryDialog->lblCatHint().Text());
    categoryDialog->edtcatname().SetText("Dialog shelf");
    categoryDialog->btnOk().Click();
  });
  form.AddaCategoryMenuClick();
  ui::SetModalHook(nullptr);
  ASSERT_TRUE(shown);

  ui::TreeNode node = NodeNamed(form, "Dialog shelf");
  ASSERT_TRUE(node);
  EXPECT_EQ("Downloaded", node.Parent().Text());
  // The node's data is the category id, through which the new row and its folder are checked.
  auto added = CategoryDelegate->GetCategory(node.Data());
  ASSERT_NE(nullptr, added);
  EXPECT_TRUE(std::filesystem::is_directory(added->path)) << added->path;
  // The main program's trees gained the node too, so the change reached the other process.
  EXPECT_TRUE(MainTreeShowsTheCatalogue());

  // The system categories take no sub category.
  form.tvwclass().Select(NodeNamed(form, "Deleted"));
  ui::SetModalHook([&](ui::Form&) { ADD_FAILURE() << "no dialog under Deleted"; });
  form.AddaCategoryMenuClick();
  ui::SetModalHook(nullptr);
}

TEST_F(PageExtension, DeletesALeafCategoryAfterAskingAndRefusesOneWithChildren) {
  MainProgramRuns();
  HWND main = pageext::FindMainWindow();

  auto parent = CategoryDelegate->NewCategory(2);
  parent->name = "Outer shelf";
  parent->path = installFolder + "outer\\";
  CategoryDelegate->AddCategory(*parent);
  auto child = CategoryDelegate->NewCategory(parent->id);
  child->name = "Inner shelf";
  child->path = installFolder + "inner\\";
  CategoryDelegate->AddCategory(*child);

  // Tells the main program its categories changed, then waits until its trees show both new ones.
  pageext::PostCategoriesChanged(main);
  EXPECT_TRUE(MainTreeShowsTheCatalogue());

  ScriptedDialogs dialogs;
  ui::SetDialogs(&dialogs);
  TFormShowAllSwf form({});
  form.tvwclass().Select(NodeNamed(form, "Outer shelf"));
  form.DeleteCategoryMenuClick();
  // A category with a child gets only a message; since asked later holds a single entry, no
  // question was put for it.
  EXPECT_EQ(std::vector<std::string>{"Warning: you should delele its sub category first"}, dialogs.shown);
  EXPECT_TRUE(NodeNamed(form, "Outer shelf"));

  form.tvwclass().Select(NodeNamed(form, "Inner shelf"));
  form.DeleteCategoryMenuClick();
  ui::SetDialogs(nullptr);
  // The leaf gets one question, answered yes, and disappears from the form, the main program and
  // the catalogue.
  EXPECT_EQ(std::vector<std::string>{"Are you sure to delete the category [Inner shelf]?"}, dialogs.asked);
  EXPECT_FALSE(NodeNamed(form, "Inner shelf"));
  EXPECT_TRUE(MainTreeShowsTheCatalogue());
  CategoryDelegate->RefreshCategories();
  EXPECT_EQ(nullptr, CategoryDelegate->GetCategory(child->id));

  // A category written elsewhere shows once "ref1" arrives.
  auto late = CategoryDelegate->NewCategory(2);
  late->name = "Late shelf";
  late->path = installFolder + "late\\";
  CategoryDelegate->AddCategory(*late);
  // Emptying the tree first shows that the later node comes from the message alone.
  FillCategoryTree(form.tvwclass(), TCategoryList{});
  EXPECT_FALSE(NodeNamed(form, "Late shelf"));
  // RegisterWindowMessageA returns the same id for the same name in every process, so this is the
  // "ref1" message any window registered under that name receives.
  form.Send(RegisterWindowMessageA("ref1"));
  EXPECT_TRUE(NodeNamed(form, "Late shelf"));
}

TEST_F(PageExtension, UnregisteringLeavesNoKeyBehind) {
  // Unregistering must remove the CLSID, ProgID, type library, interface and menu entry keys;
  // registration is restored at the end for teardown and any later run.
  ASSERT_EQ(0, RunToEnd("regsvr32 /s /u \"" + server + "\""));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + GuidText(CLSID_ListFlash)));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "mycom.ListFlash"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "TypeLib\\" + GuidText(LIBID_mycom)));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "Interface\\" + GuidText(IID_IListFlash)));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER,
                         "Software\\Microsoft\\Internet Explorer\\MenuExt\\Save flashes in this webpage"));
  // Back for whoever runs after.
  EXPECT_EQ(0, RunToEnd("regsvr32 /s \"" + server + "\""));
}

}  // namespace
