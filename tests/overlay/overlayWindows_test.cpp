// The overlay's windows and the options command on the main window made in
// this process, with mhk.dll beside the test program as beside reelkeep.exe.
#include <windows.h>

#include <memory>
#include <string>

#include "mainwindow/OptionUnit.h"
#include "mainwindow/mainUnit.h"
#include "overlay/MapFileUnit.h"
#include "overlay/Unitbar.h"
#include "overlay/hook_app.h"
#include "overlay/miniwinUnit.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/discovery/FakeBrowser.h"
#include "tests/support/FakeDocument.h"
#include "tests/support/PointerInput.h"
#include "tests/support/PumpUntil.h"

namespace {

using testsupport::PlacePointer;
using testsupport::PumpUntil;

// Answers the file dialogs with a scripted choice (empty: cancelled).
class FileDialogs : public RecordingDialogs {
 public:
  // Records each filter it is asked for; an empty choice reads as a cancelled dialog and leaves
  // path as it was.
  bool OpenFile(std::string& path, const std::string& filter, const std::string&) override {
    filters.push_back(filter);
    if (chosen.empty()) return false;
    path = chosen;
    return true;
  }
  std::string chosen;
  std::vector<std::string> filters;
};

std::string ProgramPath() {
  char path[MAX_PATH] = "";
  // GetModuleFileNameA returns the number of characters copied, so the string takes exactly that
  // many; a failure (0) gives an empty string.
  return std::string(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
}

// The Run entry "Reelkeep" of this user; "<none>" when missing.
std::string AutoStartEntry() {
  char value[1024] = "";
  DWORD size = sizeof value;
  if (RegGetValueA(HKEY_CURRENT_USER, kRunKey, kAutoStartValue, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS)
    return "<none>";
  return value;
}

// Whether the hook reports moves to the hook window right now: the pointer
// is put over a window of the test's own, on top of everything.
bool HookReports() {
  // step moves the target x by one pixel per call (310 to 359). Each probe then asks for a point
  // that differs from the last one, so a point left over from an earlier probe cannot pass as a
  // fresh report.
  static int step = 0;
  // A 100 by 100 topmost popup at (300, 200) covers the target (x, 250), so the pointer lands on
  // the test's own window whatever else is on the screen.
  HWND probe = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP | WS_VISIBLE, 300, 200, 100,
                               100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  const int x = 310 + (++step % 50), y = 250;
  PlacePointer(x, y);
  // Messages are pumped for up to two seconds so that the hook window's notifications get handled
  // while the stored point is polled.
  const DWORD end = GetTickCount() + 2000;
  bool reported = false;
  while (!reported && GetTickCount() < end) {
    ui::App().ProcessMessages();
    const POINT at = ReadMousePoint();
    reported = at.x == x && at.y == y;
    Sleep(5);
  }
  // The probe window is destroyed on both outcomes, so it never stays over later tests.
  DestroyWindow(probe);
  return reported;
}

// Makes the program's windows from the test and takes them down in reverse order, so the windows
// that take the main form by reference go before it.
class Overlay : public DelegatesTest {
 protected:
  // The program's start: options as stored, then the four windows in order.
  void Start(bool bar, bool hanging) {
    // Dialogs are scripted and the two options saved before any window exists, so the stored
    // options already match bar and hanging.
    ui::SetDialogs(&files);
    AppOptions->b_show_stashbar = bar;
    AppOptions->b_show_miniwin = hanging;
    OptionsDelegate->SaveOptions(*AppOptions);
    main = std::make_unique<TMainForm>(false);
    bar_ = std::make_unique<Tstashbar>(*main);
    hook = std::make_unique<THookappForm>();
    mini = std::make_unique<TMiniForm>(*main);
    // The hanging window is shown on top only when the main form came up visible.
    if (main->Visible()) mini->ShowOnTop();
  }
  void TearDown() override {
    // The modal script is cleared first, so a lambda that captured a finished test's locals is
    // never called again.
    ui::SetModalHook(nullptr);
    mini.reset();
    hook.reset();
    bar_.reset();
    main.reset();
    // Removes the Run value this user may have had written by ApplyOptions in a test.
    RegDeleteKeyValueA(HKEY_CURRENT_USER, kRunKey, kAutoStartValue);
    DelegatesTest::TearDown();
  }

  // As the tray menu shows it when it opens.
  bool TrayChecked(const char* name) {
    // onPopup runs first, so the checks are refreshed as they are when the tray menu opens.
    main->TrayMenu().onPopup();
    return main->TrayMenu().Find(name)->Checked();
  }

  FileDialogs files;
  std::unique_ptr<TMainForm> main;
  std::unique_ptr<Tstashbar> bar_;
  std::unique_ptr<THookappForm> hook;
  std::unique_ptr<TMiniForm> mini;
};

// ---- the options dialog ---------------------------------------------------------

TEST_F(Overlay, OptionsDialogShowsFiveTabsAndEditsEveryShownField) {
  Start(false, false);
  // xpstyle is forced on, so switching to the other style button below shows up as a change.
  TOptionsObject before = *AppOptions;
  before.b_xpstyle = true;
  *AppOptions = before;
  const bool mutedBefore = MutePreviews();
  std::vector<std::string> tabs;
  // The script runs while the dialog is shown modally. It checks the dialog and then drives its
  // controls, as a user would, before closing it.
  ui::SetModalHook([&](ui::Form& shown) {
    auto& dialog = dynamic_cast<TOptionForm&>(shown);
    EXPECT_EQ(dialog.Text(), "Reelkeep Options");
    const RECT client = dialog.ClientRect();
    EXPECT_EQ(client.right, 356);
    EXPECT_EQ(client.bottom, 210);
    HWND tabControl = dialog.pageOptions().Tabs();
    // Each tab's caption is read through the tab control into a 64-character buffer.
    for (int i = 0; i < TabCtrl_GetItemCount(tabControl); ++i) {
      char text[64] = "";
      TCITEMA item = {};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      TabCtrl_GetItem(tabControl, i, &item);
      tabs.push_back(text);
    }
    EXPECT_EQ(dialog.pageOptions().ActivePage(), 0);
    EXPECT_EQ(TabCtrl_GetCurSel(tabControl), 0);
    // The start-minimised box is hidden, yet it is flipped below and its option is expected to
    // flip too.
    EXPECT_FALSE(dialog.chk_start_minimize().Visible());
    EXPECT_TRUE(dialog.rdo_xp_style().Checked());
    for (ui::CheckBox* box : {&dialog.chk_pause_movie(), &dialog.chk_auto_start(), &dialog.chk_start_minimize(),
                              &dialog.chk_pop_task_added(), &dialog.chk_pop_task_finished(),
                              &dialog.chk_pop_task_failed(), &dialog.chk_show_bar(), &dialog.chk_show_miniwin(),
                              &dialog.chk_mute_previews()})
      box->SetChecked(!box->Checked());
    dialog.rdo_xp_style().SetChecked(false);
    dialog.rdo_xp_style_no().SetChecked(true);
    // BitBtn1 accepts, so RunOptionsDialog returns true and the flipped values are taken over.
    dialog.BitBtn1().Click();
  });
  ASSERT_TRUE(RunOptionsDialog(*AppOptions));
  EXPECT_EQ(tabs, (std::vector<std::string>{"General", "Event", "Style", "Display", "Other"}));
  const TOptionsObject& after = *AppOptions;
  EXPECT_EQ(after.b_pause_movie, !before.b_pause_movie);
  EXPECT_EQ(after.b_auto_start, !before.b_auto_start);
  EXPECT_EQ(after.b_start_minimize, !before.b_start_minimize);
  EXPECT_EQ(after.b_pop_task_added, !before.b_pop_task_added);
  EXPECT_EQ(after.b_pop_task_finished, !before.b_pop_task_finished);
  EXPECT_EQ(after.b_pop_task_failed, !before.b_pop_task_failed);
  EXPECT_EQ(after.b_show_stashbar, !before.b_show_stashbar);
  EXPECT_EQ(after.b_show_miniwin, !before.b_show_miniwin);
  EXPECT_FALSE(after.b_xpstyle);
  // Options with no control in the flipped list keep their values.
  EXPECT_EQ(after.b_downok_remind, before.b_downok_remind);
  EXPECT_EQ(after.b_preview, before.b_preview);
  // Muting previews lives outside the options object, but the dialog's check box flips it as well.
  EXPECT_EQ(MutePreviews(), !mutedBefore);

  // Cancel after changes: nothing changes.
  const TOptionsObject kept = *AppOptions;
  ui::SetModalHook([](ui::Form& shown) {
    auto& dialog = dynamic_cast<TOptionForm&>(shown);
    dialog.pageOptions().SetActivePage(3);
    dialog.chk_show_bar().SetChecked(!dialog.chk_show_bar().Checked());
    dialog.chk_mute_previews().SetChecked(!dialog.chk_mute_previews().Checked());
    // BitBtn2 cancels: neither the page switch nor the two flipped boxes change the options or the
    // mute state.
    dialog.BitBtn2().Click();
  });
  EXPECT_FALSE(RunOptionsDialog(*AppOptions));
  EXPECT_TRUE(*AppOptions == kept);
  EXPECT_EQ(MutePreviews(), !mutedBefore);
  // Puts the mute state back as it was before the test.
  SetMutePreviews(mutedBefore);
}

TEST_F(Overlay, OtherPlayerPathFollowsTheTickAndTheLabel) {
  Start(false, false);
  // "C:\\" plus 300 letters plus ".exe" makes 307 characters; the stored path is expected to be
  // its first 250.
  const std::string longPath = "C:\\" + std::string(300, 'p') + ".exe";
  struct Case {
    const char* what;
    bool tickedBefore;
    std::string storedBefore;
    std::string chosen;  // empty: the select dialog is not used
    bool tick;
    std::string storedAfter;
  } cases[] = {
      {"ticked without a file", false, "", "", true, kNoPlayerPathText},
      {"a chosen file", false, "", "C:\\players\\gnash.exe", true, "C:\\players\\gnash.exe"},
      {"a long path is cut", false, "", longPath, true, longPath.substr(0, 250)},
      {"unticked keeps the old path", true, "C:\\old.exe", "", false, "C:\\old.exe"},
      {"ticked later without a file stores the blanks", false, "C:\\old.exe", "", true, kNoPlayerPathText},
      {"ticked at opening shows the path", true, "C:\\old.exe", "", true, "C:\\old.exe"},
  };
  // Without a chosen file, ticking stores kNoPlayerPathText, even over an old path. Unticking
  // keeps the old path. A box ticked at opening keeps the stored path.
  for (const Case& c : cases) {
    AppOptions->b_reelviewPath = c.tickedBefore;
    AppOptions->str_reelviewPath = c.storedBefore;
    files.chosen = c.chosen;
    ui::SetModalHook([&](ui::Form& shown) {
      auto& dialog = dynamic_cast<TOptionForm&>(shown);
      // Button1 opens the file dialog, which FileDialogs answers with chosen; it is only clicked
      // when a file is scripted.
      if (!c.chosen.empty()) dialog.Button1().Click();
      EXPECT_EQ(dialog.chkReelviewPath().Checked(), c.tickedBefore) << c.what;  // choosing does not tick
      dialog.chkReelviewPath().SetChecked(c.tick);
      dialog.BitBtn1().Click();
    });
    ASSERT_TRUE(RunOptionsDialog(*AppOptions)) << c.what;
    EXPECT_EQ(AppOptions->b_reelviewPath, c.tick) << c.what;
    EXPECT_EQ(AppOptions->str_reelviewPath, c.storedAfter) << c.what;
  }
  // The file dialog was last asked with a filter for programs only.
  EXPECT_EQ(files.filters.back(), "*.exe|*.exe");
}

// ---- putting the options into effect ----------------------------------------------

TEST_F(Overlay, ApplyOptionsSwitchesHookHangingWindowTrayAndAutoStartAndSavesThem) {
  Start(true, true);
  ASSERT_TRUE(HookInstalled);
  // With the bar on at start, the hook is already installed and reporting.
  EXPECT_TRUE(HookReports());

  AppOptions->b_show_stashbar = false;
  AppOptions->b_show_miniwin = false;
  AppOptions->b_auto_start = true;
  // A single call turns off the hook, the tray checks and the hanging window. It also writes the
  // Run value and saves the options, as the later checks show.
  ApplyOptions();
  EXPECT_FALSE(HookInstalled);
  EXPECT_FALSE(HookReports());
  EXPECT_FALSE(TrayChecked("EnableShortcutBar1"));
  EXPECT_FALSE(TrayChecked("ShowHangingWindow1"));
  EXPECT_FALSE(mini->Visible());
  // Quoted: a folder with blanks cannot start another program.
  EXPECT_EQ(AutoStartEntry(), "\"" + ProgramPath() + "\"");
  auto stored = OptionsDelegate->LoadOptions();
  EXPECT_FALSE(stored->b_show_stashbar);
  EXPECT_FALSE(stored->b_show_miniwin);
  EXPECT_TRUE(stored->b_auto_start);

  AppOptions->b_show_stashbar = true;
  AppOptions->b_show_miniwin = true;
  AppOptions->b_auto_start = false;
  ApplyOptions();
  // Calling it a second time with nothing changed is expected to leave exactly one working hook.
  ApplyOptions();  // unchanged: the hook is not installed a second time
  EXPECT_TRUE(HookInstalled);
  EXPECT_TRUE(HookReports());
  EXPECT_TRUE(TrayChecked("EnableShortcutBar1"));
  EXPECT_TRUE(TrayChecked("ShowHangingWindow1"));
  EXPECT_TRUE(mini->Visible());
  // Shown again, the hanging window gets back its 40-pixel size.
  EXPECT_EQ(mini->Width(), 40);
  // Turning auto start off removes the Run value altogether.
  EXPECT_EQ(AutoStartEntry(), "<none>");
  EXPECT_TRUE(OptionsDelegate->LoadOptions()->b_show_stashbar);
  // Applying options never asks anything of the user: neither recorder saw a dialog.
  EXPECT_TRUE(dialogs.shown.empty() && files.shown.empty());
}

TEST_F(Overlay, TrayItemsSwitchTheHookAndTheHangingWindowAndSaveTheChoice) {
  Start(true, false);
  // The tray item turns the bar off, removes the hook and saves the choice straight away.
  main->ShowStashBar1Click();
  EXPECT_FALSE(HookInstalled);
  EXPECT_FALSE(HookReports());
  EXPECT_FALSE(OptionsDelegate->LoadOptions()->b_show_stashbar);
  // Off in the tray, on again in the options: installed again.
  AppOptions->b_show_stashbar = true;
  ApplyOptions();
  EXPECT_TRUE(HookReports());
  // Two clicks turn it off and on again; the hook ends up installed and reporting.
  main->ShowStashBar1Click();
  main->ShowStashBar1Click();
  EXPECT_TRUE(HookInstalled);
  EXPECT_TRUE(TrayChecked("EnableShortcutBar1"));
  EXPECT_TRUE(HookReports());

  // Start(true, false) left the hanging window hidden.
  EXPECT_FALSE(mini->Visible());  // the options hid it
  main->ShowMiniWin1Click();
  EXPECT_TRUE(mini->Visible());
  EXPECT_EQ(mini->Width(), 40);
  EXPECT_TRUE(OptionsDelegate->LoadOptions()->b_show_miniwin);
  // A second click hides it again and clears its tray check.
  main->ShowMiniWin1Click();
  EXPECT_FALSE(mini->Visible());
  EXPECT_FALSE(TrayChecked("ShowHangingWindow1"));
}

// ---- the hanging window -------------------------------------------------------------

TEST_F(Overlay, HangingWindowIsAHalfTransparentTopmostSquareWithoutTaskBarButton) {
  Start(false, true);
  EXPECT_TRUE(mini->Visible());
  const RECT r = mini->Bounds();
  // Fixed position 615, 170; the size is 40 by 40.
  EXPECT_EQ(r.left, 615);
  EXPECT_EQ(r.top, 170);
  EXPECT_EQ(r.right - r.left, 40);
  EXPECT_EQ(r.bottom - r.top, 40);
  const LONG_PTR ex = GetWindowLongPtrA(mini->hwnd(), GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(ex & WS_EX_APPWINDOW);
  EXPECT_FALSE(mini->Style() & WS_CAPTION);
  // A topmost tool window with no owner and no WS_EX_APPWINDOW gets no task-bar button.
  EXPECT_EQ(GetWindow(mini->hwnd(), GW_OWNER), nullptr);
  BYTE alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(mini->hwnd(), nullptr, &alpha, &flags));
  // An alpha of 150 out of 255 makes it half transparent.
  EXPECT_EQ(alpha, 150);
  EXPECT_TRUE(flags & LWA_ALPHA);
  // A right click on the image opens the same menu as the tray icon.
  EXPECT_EQ(mini->Image1().popupMenu, &main->TrayMenu());

  // Double click: restores a minimised program, and nothing else.
  mini->Image1DblClick();
  EXPECT_FALSE(ui::App().Minimized());
  // Here the toggle minimises the program, and the hanging window stays visible.
  main->ToggleMainWindow();
  ASSERT_TRUE(ui::App().Minimized());
  EXPECT_TRUE(mini->Visible());
  mini->Image1DblClick();
  EXPECT_FALSE(ui::App().Minimized());
  EXPECT_TRUE(main->Visible());
}

TEST_F(Overlay, HangingWindowOffAtStartTakesNoRoom) {
  Start(false, false);
  EXPECT_TRUE(mini->Visible());
  // Switched off at start, it still exists and is visible, but at 0 by 0, so it takes no room.
  EXPECT_EQ(mini->Width(), 0);
  EXPECT_EQ(mini->Height(), 0);
}

}  // namespace

namespace {

// ---- the shortcut bar -------------------------------------------------------------

class SaveDialogs : public FileDialogs {
 public:
  bool SaveFile(std::string& path, const std::string& filter, const std::string& defaultExt,
                const std::string&) override {
    // Records the suggested name, filter and default extension before answering; an empty choice
    // reads as cancelled.
    saves.push_back(path + "|" + filter + "|" + defaultExt);
    if (chosen.empty()) return false;
    path = chosen;
    return true;
  }
  std::vector<std::string> saves;
};

class Bar : public Overlay {
 protected:
  void SetUp() override {
    // The bar starts hidden with the hook off. Start set FileDialogs, so the save recorder
    // replaces it and answers the bar's save dialog.
    Overlay::SetUp();
    Start(false, false);
    ui::SetDialogs(&saves);
    auto games = CategoryDelegate->NewCategory(0);
    games->name = "Games & more";
    games->path = dir.file("games");
    CategoryDelegate->AddCategory(*games);
    // This id, read after adding, is what the menu clicks below pass as their tag.
    gamesId = games->id;
  }
  SaveDialogs saves;
  int64_t gamesId = 0;
};

TEST_F(Bar, IsAHiddenCaptionlessTopmostWindowOfItsOwnClass) {
  HWND bar = bar_->hwnd();
  char name[64] = "";
  GetClassNameA(bar, name, sizeof name);
  EXPECT_STREQ(name, "Tstashbar");
  // The class is "Tstashbar" while the caption is "stashbar"; the class name is what the pointer
  // rules match.
  EXPECT_EQ(bar_->Text(), "stashbar");
  EXPECT_FALSE(bar_->Visible());
  EXPECT_FALSE(bar_->Style() & WS_CAPTION);
  EXPECT_TRUE(GetWindowLongPtrA(bar, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(bar_->Width(), 74);
  EXPECT_EQ(bar_->Height(), 26);
  EXPECT_EQ(bar_->Image1().Hint(), "Reelkeep");
  EXPECT_FALSE(bar_->btn_snap().Visible());
}

TEST_F(Bar, CategoryAndSaveToFileTheComposedAddress) {
  // The fake browser's page address is what relative movie addresses resolve against.
  discoverytest::FakeBrowser browser("http://host/dir/p.html");
  struct Case {
    const char* movie;
    const char* expected;
  } cases[] = {
      {"http://other/m/a.swf", "http://other/m/a.swf"},
      {"/m/b.swf", "http://host/m/b.swf"},
      {"c.swf", "http://host/dir/c.swf"},
  };
  for (const Case& c : cases) {
    bar_->MovieUrl = c.movie;
    // A category click adds an item at the resolved address. Its folder is the category's path
    // plus a backslash, and its file name is the text after the last "/".
    bar_->CatMenuClick("Games & more", static_cast<int32_t>(gamesId));
    auto item = FlashItemDelegate->GetFlashItemByUrl(c.expected);
    ASSERT_TRUE(item) << c.movie;
    EXPECT_EQ(item->category_id, gamesId);
    EXPECT_EQ(item->savepath, dir.file("games") + "\\");
    EXPECT_EQ(item->savefilename, std::string(c.expected).substr(std::string(c.expected).rfind('/') + 1));
  }

  // "Save to ...": cancelled adds nothing; a chosen file goes to "Downloaded" under its own name.
  bar_->MovieUrl = "d.swf";
  // "Save to ..." carries tag 0. The dialog is offered the movie text as given, "d.swf", not the
  // resolved address, and cancelling adds nothing.
  bar_->CatMenuClick("Save to ...", 0);
  EXPECT_FALSE(FlashItemDelegate->GetFlashItemByUrl("http://host/dir/d.swf"));
  EXPECT_EQ(saves.saves.back(), "d.swf|*.swf (flash files)|*.swf|swf");
  saves.chosen = "C:\\x\\y.swf";
  bar_->CatMenuClick("Save to ...", 0);
  auto saved = FlashItemDelegate->GetFlashItemByUrl("http://host/dir/d.swf");
  ASSERT_TRUE(saved);
  // A file saved through the dialog lands in category 2 ("Downloaded"). Its path is split at the
  // last backslash, and the backslash is kept on the folder.
  EXPECT_EQ(saved->category_id, 2);
  EXPECT_EQ(saved->savepath, "C:\\x\\");
  EXPECT_EQ(saved->savefilename, "y.swf");

  // The same movie twice: the second add asks first.
  bar_->MovieUrl = "/m/b.swf";
  // The answer no is scripted; the test only checks that the question about the duplicate was
  // asked.
  saves.answerYes = false;
  bar_->CatMenuClick("Downloaded", 2);
  ASSERT_FALSE(saves.asked.empty());
  EXPECT_EQ(saves.asked.back().text, "The URL has been in the download list, download it again?");
}

TEST_F(Bar, ShowsAsAChildOfTheMovieAtFifteenFifteenAndGoesBackToTheDesktop) {
  discoverytest::FakeBrowser browser("http://host/dir/p.html");
  HWND movie = browser.addMovieWindow(100, 80, 300, 200);
  browser.showInFront();
  // The bar becomes a child of the movie window at 15, 15 in the movie's client coordinates, and
  // it keeps the address exactly as passed.
  bar_->ShowOnMovie(movie, "http://host/a.swf");
  EXPECT_EQ(GetParent(bar_->hwnd()), movie);
  EXPECT_TRUE(bar_->Visible());
  EXPECT_EQ(bar_->Left(), 15);
  EXPECT_EQ(bar_->Top(), 15);
  EXPECT_EQ(bar_->MovieUrl, "http://host/a.swf");
  // Hiding also hands the window back to the desktop, so it outlives the movie window.
  bar_->HideOnDesktop();
  EXPECT_FALSE(bar_->Visible());
  EXPECT_EQ(GetAncestor(bar_->hwnd(), GA_PARENT), GetDesktopWindow());
}

}  // namespace

namespace {

// ---- the hook bridge ----------------------------------------------------------------

using testsupport::FakeDocumentLayout;
using testsupport::FakeElement;

// A movie element whose box matches a movie window placed at the same rectangle.
FakeElement MovieAt(const std::string& movie, RECT box) {
  FakeElement element;
  element.kind = FakeElement::Movie;
  element.movie = movie;
  element.left = box.left;
  element.top = box.top;
  element.right = box.right;
  element.bottom = box.bottom;
  return element;
}

// A browser in front with a page of two windowed movies and one other
// windowed control, and its document.
class Bridge : public Overlay {
 protected:
  // The three boxes are in the browser's coordinates: the two movies sit side by side, and the
  // other control sits below the first.
  static constexpr RECT kFirst{100, 80, 400, 280}, kSecond{450, 80, 650, 230}, kOther{100, 320, 300, 420};

  void SetUp() override {
    Overlay::SetUp();
    // The number of fake document objects alive before the test; TearDown expects the count back,
    // so a kept reference fails the test.
    baseline = testsupport::FakeObjectsAlive();
    browser = std::make_unique<discoverytest::FakeBrowser>("http://host/dir/p.html");
    first = Place(kFirst, "MacromediaFlashPlayerActiveX");
    second = Place(kSecond, "MacromediaFlashPlayerActiveX");
    // A windowed control that is not a movie; its page element is OtherObject.
    other = Place(kOther, "AtlAxWin");
    FakeElement control = MovieAt("", kOther);
    control.kind = FakeElement::OtherObject;
    // The first movie's address has a query, and the second is relative to the page.
    page.elements = {MovieAt("http://host/m/a.swf?x=1&y=2", kFirst), MovieAt("b.swf", kSecond), control};
    SetDocument();
    // Clears the stopped-movie record, so only this test's pauses show up.
    testsupport::FakeStoppedMovies().clear();
  }
  void TearDown() override {
    if (bar_) bar_->HideOnDesktop();  // the browser's windows take their children with them
    browser.reset();
    Overlay::TearDown();
    // Checked after every window and the browser are gone, when no document reference should
    // remain.
    EXPECT_EQ(testsupport::FakeObjectsAlive(), baseline) << "a document reference was kept";
  }

  HWND Place(RECT box, const char* className) {
    return browser->addMovieWindow(box.left, box.top, box.right - box.left, box.bottom - box.top, className);
  }
  void SetDocument() {
    IDispatch* document = testsupport::CreateFakeDocument(page);
    browser->setDocument(document);
    // The creation reference is dropped here, so the document lives only as long as what the
    // browser holds; calling this again replaces the page.
    document->Release();
  }
  // The hook stays off by default, so notifications come only from Notify, not from real pointer
  // moves.
  void StartInFront(bool pause, bool hook = false) {
    Start(hook, false);
    AppOptions->b_pause_movie = pause;
    browser->showInFront();
    // In front for the pointer too: the window manager restacks a moment later.
    ASSERT_TRUE(PumpUntil([&] {
      return GetForegroundWindow() == browser->frame() &&
             GetAncestor(WindowFromPoint(Inside(first)), GA_ROOT) == browser->frame();
    }));
  }
  // A screen point inside a window, from its top-left corner.
  static POINT Inside(HWND window, int x = 20, int y = 20) {
    // The default 20, 20 is measured from the window's client origin.
    POINT at{x, y};
    ClientToScreen(window, &at);
    return at;
  }
  // Calls the hook window's handler directly with a screen point, bypassing the hook DLL.
  void Notify(POINT at) { hook->HandleMouseNotify(at); }

  long baseline = 0;
  std::unique_ptr<discoverytest::FakeBrowser> browser;
  HWND first = nullptr, second = nullptr, other = nullptr;
  FakeDocumentLayout page;
};

TEST_F(Bridge, ShowsOnAMovieStaysThroughTheBarAndHidesOnThePage) {
  StartInFront(true);
  Notify(Inside(other));
  // A windowed control that is no movie never brings the bar.
  EXPECT_FALSE(bar_->Visible()) << "a control that is no movie";

  Notify(Inside(first));
  ASSERT_TRUE(bar_->Visible());
  EXPECT_EQ(GetParent(bar_->hwnd()), first);
  EXPECT_EQ(bar_->Left(), 15);
  EXPECT_EQ(bar_->Top(), 15);
  EXPECT_EQ(bar_->MovieUrl, "http://host/m/a.swf");
  // The paused movie is recorded with its full address, query included, while the bar's MovieUrl
  // has the query cut off.
  EXPECT_EQ(testsupport::FakeStoppedMovies(), (std::vector<std::string>{"http://host/m/a.swf?x=1&y=2"}));

  // Straight onto another movie, onto the other control, onto the bar itself: it stays.
  for (POINT at : {Inside(second), Inside(other), Inside(bar_->btnSaveCat().hwnd(), 3, 3),
                   Inside(bar_->Image1().hwnd(), 70, 2)}) {
    // These points are the save button at 3, 3 and the image at 70, 2, near the right edge of the
    // 74-pixel bar; all of them count as the bar's own tools.
    Notify(at);
    EXPECT_TRUE(bar_->Visible());
    EXPECT_EQ(GetParent(bar_->hwnd()), first);
  }

  // The page outside any control hides it and gives it back to the desktop.
  Notify(Inside(browser->page(), 5, 5));
  // A point on the page outside every control hides the bar.
  EXPECT_FALSE(bar_->Visible());
  EXPECT_EQ(GetAncestor(bar_->hwnd(), GA_PARENT), GetDesktopWindow());

  Notify(Inside(second));
  EXPECT_EQ(GetParent(bar_->hwnd()), second);
  // MovieUrl keeps the element's relative text; it is resolved against the page only when the item
  // is added.
  EXPECT_EQ(bar_->MovieUrl, "b.swf");

  bar_->CatMenuClick("Downloaded", 2);
  EXPECT_TRUE(FlashItemDelegate->GetFlashItemByUrl("http://host/dir/b.swf"));
}

TEST_F(Bridge, AMovieWindowClosedUnderTheBarLeavesABarForTheNextMovie) {
  StartInFront(false);
  Notify(Inside(first));
  ASSERT_EQ(GetParent(bar_->hwnd()), first);
  // Destroying a parent destroys its children, so the bar's window goes with the movie window.
  DestroyWindow(first);  // the page dropped the movie, taking its child with it
  // The bar sees its window gone and reports no handle.
  EXPECT_EQ(bar_->hwnd(), nullptr);

  // The next movie brings up a fresh bar window, with the same class and its child controls, under
  // the new parent.
  Notify(Inside(second));
  ASSERT_TRUE(bar_->Visible());
  EXPECT_EQ(GetParent(bar_->hwnd()), second);
  EXPECT_EQ(GetParent(bar_->btnSaveCat().hwnd()), bar_->hwnd());
  char className[32] = "";
  GetClassNameA(bar_->hwnd(), className, sizeof className);
  EXPECT_STREQ(className, "Tstashbar");
  bar_->CatMenuClick("Downloaded", 2);
  EXPECT_TRUE(FlashItemDelegate->GetFlashItemByUrl("http://host/dir/b.swf"));
}

TEST_F(Bridge, ALoadingPageAndAnotherProgramInFrontChangeNothing) {
  // While the page is still loading, a movie under the pointer brings no bar.
  page.readyState = "interactive";
  SetDocument();
  StartInFront(false);
  Notify(Inside(first));
  EXPECT_FALSE(bar_->Visible());
  page.readyState = "complete";
  SetDocument();
  Notify(Inside(first));
  ASSERT_TRUE(bar_->Visible());
  EXPECT_TRUE(testsupport::FakeStoppedMovies().empty()) << "pausing is off";

  // Another program's window in front: even the page under the pointer changes nothing.
  main->Show();
  SetForegroundWindow(main->hwnd());
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == main->hwnd(); }));
  // Once another window of the program is in front, even the page itself leaves the bar where it
  // is.
  Notify(Inside(browser->page(), 5, 5));
  EXPECT_TRUE(bar_->Visible());
}

TEST_F(Bridge, AFailingDocumentEndsTheNotificationInTheCrashLog) {
  StartInFront(false);
  std::vector<std::string> logged;
  // The previous handler is saved and put back right after the message, so later tests log as
  // before.
  auto previous = ui::App().onException;
  ui::App().onException = [&](const ui::ExceptionInfo& error) { logged.push_back(error.message); };
  page.failing = true;
  SetDocument();
  POINT at = Inside(first);
  // The point goes into MouseBlock and TLNotifyMsg is sent synchronously. This is the hook's own
  // route rather than Notify, so the error surfaces through the message handler.
  MouseBlock->x = at.x;
  MouseBlock->y = at.y;
  SendMessageA(hook->hwnd(), TLNotifyMsg, 0, 0);
  ui::App().onException = previous;
  EXPECT_FALSE(bar_->Visible());
  // Exactly one entry is logged, the bar stays hidden and no dialog is shown.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("failed"), std::string::npos) << logged[0];
  EXPECT_TRUE(dialogs.shown.empty() && files.shown.empty()) << "nothing is shown to the user";
}

// The whole road: real pointer moves, mhk.dll, the hook window, the bar.
TEST_F(Bridge, PointerRestingOnAMovieBringsTheBar) {
  StartInFront(false, true);
  ASSERT_TRUE(HookInstalled);
  POINT at = Inside(first, 60, 60);
  // A real pointer move this time, waited on while messages are pumped, until the bar appears or
  // the wait runs out.
  PlacePointer(at.x, at.y);
  EXPECT_TRUE(PumpUntil([&] { return bar_->Visible(); }));
  EXPECT_EQ(GetParent(bar_->hwnd()), first);
  at = Inside(browser->page(), 5, 5);
  PlacePointer(at.x, at.y);
  // Moving onto the page outside the controls takes the bar away by the same route.
  EXPECT_TRUE(PumpUntil([&] { return !bar_->Visible(); }));
}

}  // namespace

