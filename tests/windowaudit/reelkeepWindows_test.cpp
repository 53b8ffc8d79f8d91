// Every window of reelkeep.exe and of the page extension, opened through its
// own command on one main window made in this process, goes through the
// audit: captions fit, no black backgrounds, the focus in an input, Tab
// reaching every input, Esc cancelling a dialog.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "catalogue/appDao.h"
#include "catalogue/delegate.h"
#include "discovery/detectFlashfromUrlUnit.h"
#include "discovery/detectFromArchiveUnit.h"
#include "forms/windowUtil.h"
#include "mainwindow/OptionUnit.h"
#include "mainwindow/mainUnit.h"
#include "pageextension/UnitShowAllSwf.h"
#include "tests/support/HttpServer.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TempDir.h"
#include "tests/windowaudit/windowAudit.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"

namespace {

using audit::Findings;
using audit::Lines;

void Append(Findings& to, const std::string& window, const Findings& more) {
  for (const std::string& line : more) to.push_back(window + ": " + line);
}

// A picture's file name from a window's caption: "Reelkeep Options" gives "reelkeep-options".
std::string Slug(const std::string& caption) {
  std::string slug;
  for (unsigned char c : caption) {
    if (std::isalnum(c))
      slug += static_cast<char>(std::tolower(c));
    else if (!slug.empty() && slug.back() != '-')
      slug += '-';
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug;
}

// The movie the windows show: the one scripts/screens hands over, else a few
// bytes that merely look like one.
std::string MovieBytes() {
  std::ifstream in(audit::ScreensMovie(), std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return bytes.empty() ? "FWS movie" : bytes;
}

// Answers every question with No, shows nothing and starts nothing; the
// file dialog answers with `opened`.
class QuietDialogs : public ui::Dialogs {
 public:
  bool OpenFile(std::string& path, const std::string&, const std::string&) override {
    path = opened;
    return !opened.empty();
  }
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
  void ShowMessage(const std::string&) override {}
  void ShowInfo(const std::string&, const std::string&) override {}
  void ShowError(const std::string&) override {}
  bool ShellOpen(const std::string&, const std::string&, int) override { return false; }
  std::string opened;
};

class ReelkeepWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new testsupport::TempDir;
    ui::SetDialogs(&dialogs);
    StartCatalogueStore();
    DatabaseFileName = dir->file("reelkeep.dat");
    StartDelegates([](const std::string&, const std::string&) {});
    AppOptions = OptionsDelegate->LoadOptions();
    WindowUtil = std::make_unique<TWindowUtil>();
    for (const char* name : {"intro.swf", "gradients.swf", "winding.swf"}) AddMovie(name, 'D');
    for (const char* name : {"old.swf", "older.swf"}) AddMovie(name, 'X');
    form = new TMainForm(false);
  }
  static void TearDownTestSuite() {
    delete form;
    WindowUtil.reset();
    StopDelegates();
    StopCatalogueStore();
    ui::SetDialogs(nullptr);
    delete dir;
  }
  void TearDown() override { ui::SetModalHook(nullptr); }

  // A movie of "Mtv" in `state` whose file is on disk, so that every command
  // on a row has something to work on.
  static void AddMovie(const std::string& name, char state) {
    auto category = CategoryDelegate->GetCategory(4);
    category->path = dir->file("Mtv") + "\\";
    CategoryDelegate->UpdateCategory(*category);
    CreateDirectoryA(category->path.c_str(), nullptr);
    testsupport::WriteFileBytes(category->path + name, MovieBytes());
    auto item = FlashItemDelegate->NewFlashItem();
    item->url = "http://h/" + name;
    item->down_state = state;
    item->category_id = category->id;
    item->category_name = category->name;
    item->savepath = category->path;
    item->savefilename = name;
    FlashItemDelegate->AddFlashItem(*item);
  }

  static ui::TreeNode Node(const std::string& text) {
    return form->tvwclass().Find([&](ui::TreeNode node) { return node.Text() == text; });
  }

  // The main window on "Mtv" with its movie selected.
  static void SelectTheMovie() {
    form->tvwclass().Select(Node("Mtv"));
    form->lvFlashItemsList().Select(0);
  }

  // Runs `command`, audits the dialog it shows with `look` (the whole audit
  // by default), then presses Esc in it. The findings name the dialog.
  static Findings AuditDialog(ui::Action& command, std::function<Findings(ui::Form&)> look = {}) {
    Findings findings;
    bool shown = false;
    ui::SetModalHook([&](ui::Form& dialog) {
      shown = true;
      testsupport::PumpPending();
      Append(findings, dialog.Text(), look ? look(dialog) : audit::Audit(dialog));
      if (!look) audit::Shoot(dialog.hwnd(), Slug(dialog.Text()));
      Append(findings, dialog.Text(), audit::EscapeCancels(dialog));
    });
    command.Execute();
    ui::SetModalHook(nullptr);
    if (!shown) findings.push_back(command.Caption() + ": no dialog opened");
    return findings;
  }

  static inline testsupport::TempDir* dir = nullptr;
  static inline QuietDialogs dialogs;
  static inline TMainForm* form = nullptr;
};

TEST_F(ReelkeepWindows, TheMainWindow) {
  SelectTheMovie();
  SetForegroundWindow(form->hwnd());
  testsupport::PumpPending();
  Findings findings = audit::Audit(*form);
  Append(findings, "main window", audit::MenuBarShown(form->hwnd()));
  audit::Shoot(form->hwnd(), "main-window");
  EXPECT_TRUE(findings.empty()) << Lines(findings);
}

TEST_F(ReelkeepWindows, TheDeletedViewStaysHighlightedWhileItsRowsAreDeleted) {
  ui::TreeView& tree = form->tvwclass();
  ui::ListView& list = form->lvFlashItemsList();
  tree.Select(Node("Deleted"));
  ASSERT_EQ(list.Count(), 2);
  for (int press = 0; press < 2; ++press) {
    tree.Focus();  // the user clicks the view, then a row, then presses Delete
    list.Focus();
    list.Select(0);
    audit::PressKey(VK_DELETE);
  }
  EXPECT_EQ(list.Count(), 0);
  const ui::TreeNode selected = tree.Selected();
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected.Text(), "Deleted");
  EXPECT_TRUE(tree.Send(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(selected.Item()), TVIS_SELECTED) & TVIS_SELECTED);
  // On screen the view's row is still marked: some of its pixels are not the tree's white.
  RECT row{};
  *reinterpret_cast<HTREEITEM*>(&row) = selected.Item();
  ASSERT_TRUE(tree.Send(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&row)));
  MapWindowPoints(tree.hwnd(), nullptr, reinterpret_cast<POINT*>(&row), 2);
  const std::vector<COLORREF> pixels = audit::OnScreen(row);
  const COLORREF white = GetSysColor(COLOR_WINDOW);
  EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [&](COLORREF c) { return c != white; }),
            static_cast<std::ptrdiff_t>(pixels.size() / 2))
      << "the selected view shows as if nothing were selected";
}

// The pop-up menus as their controls bring them up (the keyboard's menu key
// on the list and the tree), and the tray icon's and the add button's menus.
TEST_F(ReelkeepWindows, ThePopupMenus) {
  SelectTheMovie();
  const auto contextMenu = [](ui::Window& control) {
    return [&control] { SendMessageA(control.hwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control.hwnd()), -1); };
  };
  const auto atCentre = [](ui::PopupMenu& menu) {
    return [&menu] { menu.Popup(GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, form->hwnd()); };
  };
  Findings findings;
  Append(findings, "the list's menu", audit::PopupShown(contextMenu(form->lvFlashItemsList())));
  Append(findings, "the tree's menu", audit::PopupShown(contextMenu(form->tvwclass())));
  Append(findings, "the tray menu", audit::PopupShown(atCentre(form->TrayMenu())));
  Append(findings, "the add menu", audit::PopupShown(atCentre(form->AddTaskMenu())));
  EXPECT_EQ(findings, Findings{}) << Lines(findings);
}

TEST_F(ReelkeepWindows, TheDialogsOfTheMenus) {
  SelectTheMovie();
  auto& a = form->actions();
  Findings findings;
  for (ui::Action* command : {&a.AddFlashItemAction, &a.UpdateItemProperty, &a.AddCategoryAction,
                              &a.UpdateCatProperty, &a.SearchAction, &a.RenameItem, &a.ShowAbout}) {
    SelectTheMovie();
    const Findings more = AuditDialog(*command);
    findings.insert(findings.end(), more.begin(), more.end());
  }
  EXPECT_TRUE(findings.empty()) << Lines(findings);
}

TEST_F(ReelkeepWindows, EveryTabOfTheOptions) {
  const Findings findings = AuditDialog(form->actions().SetOptions, [](ui::Form& dialog) {
    auto& pages = dynamic_cast<TOptionForm&>(dialog).pageOptions();
    Findings seen;
    for (int page = 0; page < pages.PageCount(); ++page) {
      pages.SetActivePage(page);
      testsupport::PumpPending();
      Append(seen, pages.PageAt(page).caption, audit::CaptionsFit(dialog.hwnd()));
      Append(seen, pages.PageAt(page).caption, audit::BackgroundsPainted(dialog.hwnd()));
      audit::Shoot(dialog.hwnd(), "options-" + Slug(pages.PageAt(page).caption));
    }
    pages.SetActivePage(0);
    Append(seen, "keys", audit::FocusAndTabOrder(dialog));
    return seen;
  });
  EXPECT_TRUE(findings.empty()) << Lines(findings);
}

// In advanced mode the dialog previews the row clicked: a movie served on
// loopback, listed as it is because its address names a movie.
void PreviewAMovie(TDetectFlashFromUrl& dialog, const std::string& address) {
  dialog.edtUrl().SetText(address);
  dialog.btnDetect().Click();
  ui::ListView& list = dialog.lvflashitemslist();
  testsupport::PumpUntil([&] { return list.Count() > 0; });
  list.Select(0);
  if (list.onClick) list.onClick();
}

TEST_F(ReelkeepWindows, TheDetectDialogInBothModesAndInAdvancedMode) {
  testsupport::HttpServer web;
  web.Serve("/movie.swf", testsupport::HttpReply::Page(MovieBytes(), "application/x-shockwave-flash"));
  auto& a = form->actions();
  Findings findings;
  for (ui::Action* command : {&a.DetectFlashfromUrl, &a.DetectFlashfromCache}) {
    const Findings more = AuditDialog(*command, [&](ui::Form& form) {
      auto& dialog = dynamic_cast<TDetectFlashFromUrl&>(form);
      const std::string name = Slug(dialog.Text());
      Findings seen = audit::Audit(dialog);
      audit::Shoot(dialog.hwnd(), name);
      dialog.Button1().Click();  // "Advanced Mode >>"
      testsupport::PumpPending();
      Append(seen, "advanced", audit::Audit(dialog));
      if (!audit::ScreensMovie().empty() && !dialog.cacheMode) PreviewAMovie(dialog, web.Url("/movie.swf"));
      audit::Shoot(dialog.hwnd(), name + "-advanced");
      return seen;
    });
    findings.insert(findings.end(), more.begin(), more.end());
  }
  EXPECT_TRUE(findings.empty()) << Lines(findings);
}

// A web archive (HAR) holding one small movie.
std::string WriteArchive(const std::string& path) {
  testsupport::WriteFileBytes(
      path,
      "{\"log\": {\"version\": \"1.2\", \"creator\": {\"name\": \"t\"}, \"entries\": [{\"request\": "
      "{\"method\": \"GET\", \"url\": \"http://h/intro.swf\", \"headers\": []}, \"response\": {\"status\": 200, "
      "\"content\": {\"mimeType\": \"application/x-shockwave-flash\", \"encoding\": \"base64\", \"text\": "
      "\"Q1dTCgAAAHicAwAAAAE=\"}}}]}}\n");
  return path;
}

TEST_F(ReelkeepWindows, TheWebArchiveDialogOnceItHasReadTheArchive) {
  dialogs.opened = WriteArchive(dir->file("site.har"));
  const Findings findings = AuditDialog(form->actions().DetectFlashfromArchive, [](ui::Form& form) {
    auto& dialog = dynamic_cast<TDetectFromArchive&>(form);
    Findings seen;
    if (!testsupport::PumpUntil([&] { return !dialog.Busy(); })) seen.push_back("still reading the archive");
    testsupport::PumpPending();
    Append(seen, "read", audit::Audit(dialog));
    audit::Shoot(dialog.hwnd(), Slug(dialog.Text()));
    return seen;
  });
  dialogs.opened.clear();
  EXPECT_TRUE(findings.empty()) << Lines(findings);
}

TEST_F(ReelkeepWindows, ThePageExtensionsDialogAndItsCategoryTree) {
  TFormShowAllSwf dialog({"http://127.0.0.1:1/a.swf", "http://127.0.0.1:1/b.swf", "http://127.0.0.1:1/c.swf"});
  dialog.Show();
  SetForegroundWindow(dialog.hwnd());
  testsupport::PumpPending();
  Findings findings;
  Append(findings, dialog.Text(), audit::Audit(dialog));
  audit::Shoot(dialog.hwnd(), "page-extension");
  dialog.tvwclass().Select(dialog.tvwclass().Find([](ui::TreeNode node) { return node.Text() == "Downloaded"; }));
  ui::Action addCategory("Add a New Category");
  addCategory.onExecute = [&] { dialog.AddaCategoryMenuClick(); };
  const Findings more = AuditDialog(addCategory);
  findings.insert(findings.end(), more.begin(), more.end());
  EXPECT_TRUE(findings.empty()) << Lines(findings);
}

}  // namespace
