// The main window made in this process on a private catalogue: its tree,
// list, information grid, commands' enabled states, the messages other
// processes send, the tray toggle and the about box.
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "mainwindow/mainUnit.h"
#include "mainwindow/saveUrlData.h"
#include "tests/catalogue/CatalogueFixture.h"

namespace {

// Records the shell starts as well as the questions and messages.
class ShellDialogs : public RecordingDialogs {
 public:
  // Each start is kept as "file|parameters|show" and reported as successful, so tests compare
  // whole launches as plain strings.
  bool ShellOpen(const std::string& file, const std::string& parameters, int show) override {
    opened.push_back(file + "|" + parameters + "|" + std::to_string(show));
    return true;
  }
  std::vector<std::string> opened;
};

// Each test gets a fresh window over the base fixture's catalogue. The window is made after its
// six items are added, so its first fill lists them.
class MainWindow : public DelegatesTest {
 protected:
  void SetUp() override {
    DelegatesTest::SetUp();
    ui::SetDialogs(&shell);
    // The items cover each state the tree separates. N, F and P land in Downloading, D items in
    // their own category node, and X in Deleted. They use categories 2 Downloaded, 4 Mtv and 5
    // Game.
    AddItem("http://h/queued.swf", 'N', 2);
    AddItem("http://h/mtv.swf", 'D', 4);
    AddItem("http://h/failed.swf", 'F', 5);
    AddItem("http://h/gone.swf", 'X', 4);
    AddItem("http://h/manual.swf", 'P', 2);
    AddItem("http://h/done.swf", 'D', 2);
    form = std::make_unique<TMainForm>(false);
  }
  void TearDown() override {
    // The window goes first, before the dialogs are removed and the delegates torn down. Its
    // destruction frees AppOptions and saves the options, as OptionsAreSavedWhenTheWindowGoes
    // checks.
    form.reset();
    ui::SetDialogs(nullptr);
    DelegatesTest::TearDown();
  }

  static void AddItem(const std::string& url, char state, int64_t category) {
    auto item = FlashItemDelegate->NewFlashItem();
    item->url = url;
    item->down_state = state;
    item->category_id = category;
    item->savefilename = url.substr(url.rfind('/') + 1);
    // GetCategory is dereferenced without a check, so the category id must already exist in the
    // catalogue.
    item->category_name = CategoryDelegate->GetCategory(category)->name;
    item->savepath = CategoryDelegate->GetCategory(category)->path;
    FlashItemDelegate->AddFlashItem(*item);
  }

  // The tree as "depth text data" lines, in tree order.
  std::vector<std::string> TreeShape() const {
    std::vector<std::string> lines;
    // Each level adds two spaces of indent, followed by the text and the category id: Mtv at level
    // 2 with id 4 gives "    Mtv 4".
    for (ui::TreeNode node : form->tvwclass().Nodes())
      lines.push_back(std::string(node.Level() * 2, ' ') + node.Text() + " " + std::to_string(node.Data()));
    return lines;
  }

  void SelectNode(const std::string& text) {
    // Selects the first node, in tree order, whose text matches exactly.
    form->tvwclass().Select(form->tvwclass().Find([&](ui::TreeNode n) { return n.Text() == text; }));
  }

  std::vector<std::string> ListedUrls() const {
    std::vector<std::string> urls;
    auto& list = form->lvFlashItemsList();
    // Column 3 is Source Url, so rows are identified by their item's address.
    for (int row = 0; row < list.Count(); ++row) urls.push_back(list.Text(row, 3));
    return urls;
  }

  // SendMessageA is synchronous, so the buffer inside bytes is still alive while the window reads
  // it; the window procedure's result is returned.
  LRESULT SendCopyData(const std::string& bytes) {
    COPYDATASTRUCT data{};
    data.cbData = static_cast<DWORD>(bytes.size());
    data.lpData = const_cast<char*>(bytes.data());
    return SendMessageA(form->hwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  }

  ShellDialogs shell;
  std::unique_ptr<TMainForm> form;
};

TEST_F(MainWindow, OpensWithTheBuiltInNodesAndTheQueueSelected) {
  // The window registers under this class and title, the pair a FindWindowA lookup needs.
  EXPECT_EQ(FindWindowA("TReelkeepMain", "Reelkeep"), form->hwnd());
  // Depth follows the built-in hierarchy, and the number after each name is the node's data, its
  // category id.
  EXPECT_EQ(TreeShape(), (std::vector<std::string>{"Reelkeep 0", "  Downloading 1", "  Downloaded 2", "    Mtv 4",
                                                   "    Game 5", "    Fun 6", "  Deleted 3"}));
  EXPECT_EQ(form->tvwclass().Selected().Text(), "Downloading");
  // Downloading lists the queued, failed and manual-start items in the order they were added,
  // across categories 2 and 5.
  EXPECT_EQ(ListedUrls(), (std::vector<std::string>{"http://h/queued.swf", "http://h/failed.swf",
                                                    "http://h/manual.swf"}));
  EXPECT_EQ(form->lvFlashItemsList().Selected(), 0);
  EXPECT_EQ(form->lvItemInfo().Value("Source URL"), "http://h/queued.swf");
  // The grid shows the selected row's item; the queued item is filed in category 2, hence
  // "Downloaded".
  EXPECT_EQ(form->lvItemInfo().Value("Category"), "Downloaded");
  // The grid has five rows, the same count ItemInfoRows gives.
  EXPECT_EQ(form->lvItemInfo().Count(), 5);
  EXPECT_TRUE(IsZoomed(form->hwnd()) || IsWindowVisible(form->hwnd()));
}

TEST_F(MainWindow, ListHasItsFourColumnsAndStatePictures) {
  // The header control belongs to the list view and is fetched with LVM_GETHEADER to read captions
  // and widths.
  HWND header = reinterpret_cast<HWND>(form->lvFlashItemsList().Send(LVM_GETHEADER));
  ASSERT_EQ(Header_GetItemCount(header), 4);
  const char* captions[] = {"  Filename", "Category", "Process", "Source Url"};
  const int widths[] = {150, 100, 355, 200};
  for (int column = 0; column < 4; ++column) {
    char text[64] = "";
    HDITEMA item{};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    Header_GetItem(header, column, &item);
    EXPECT_STREQ(text, captions[column]);
    EXPECT_EQ(form->lvFlashItemsList().Send(LVM_GETCOLUMNWIDTH, column), widths[column]) << column;
  }
  auto& list = form->lvFlashItemsList();
  // Row pictures follow ItemStatePicture: N gives 1, F gives 2 and P gives 0.
  EXPECT_EQ(list.ImageIndex(0), 1);  // queued
  EXPECT_EQ(list.ImageIndex(1), 2);  // failed
  EXPECT_EQ(list.ImageIndex(2), 0);  // manual start
  EXPECT_EQ(list.Text(0, 0), "queued.swf");
  EXPECT_EQ(list.Text(0, 2), "");
}

TEST_F(MainWindow, EachNodeListsItsItemsAndAnEmptyViewClearsTheGrid) {
  SelectNode("Mtv");
  EXPECT_EQ(ListedUrls(), (std::vector<std::string>{"http://h/mtv.swf"}));
  EXPECT_EQ(form->lvItemInfo().Value("Source URL"), "http://h/mtv.swf");
  SelectNode("Downloaded");
  EXPECT_EQ(ListedUrls(), (std::vector<std::string>{"http://h/done.swf"}));
  SelectNode("Deleted");
  EXPECT_EQ(ListedUrls(), (std::vector<std::string>{"http://h/gone.swf"}));
  SelectNode("Fun");
  // Fun holds no item, and an empty list also leaves the grid with zero rows.
  EXPECT_TRUE(ListedUrls().empty());
  EXPECT_EQ(form->lvItemInfo().Count(), 0);
}

TEST_F(MainWindow, TheGridShowsTheTopmostSelectedRow) {
  auto& list = form->lvFlashItemsList();
  // Select(row, false) drops row 0 from the selection, so only the following selections count.
  list.Select(0, false);
  list.Select(2);
  // With row 2 alone selected, the grid shows manual.swf.
  EXPECT_EQ(form->lvItemInfo().Value("Source URL"), "http://h/manual.swf");
  list.Select(1);  // clicked last, but row 1 is above row 2
  EXPECT_EQ(form->lvItemInfo().Value("Source URL"), "http://h/failed.swf");
}

TEST_F(MainWindow, CommandsFollowTheViewAndTheSelection) {
  // The first checks run on the initial view, the Downloading queue with row 0 selected.
  auto& a = form->actions();
  // A row of the queue: download it, no player.
  EXPECT_TRUE(a.StartDownAction.Enabled());
  EXPECT_FALSE(a.PlayStandAlone.Enabled());
  EXPECT_TRUE(a.DeleteFlashItemAction.Enabled());
  EXPECT_TRUE(a.ExploreItem.Enabled());
  // A downloaded row: play, no download.
  SelectNode("Mtv");
  EXPECT_FALSE(a.StartDownAction.Enabled());
  EXPECT_TRUE(a.PlayStandAlone.Enabled());
  // Nothing listed: only the always-on commands.
  SelectNode("Fun");
  EXPECT_FALSE(a.DeleteFlashItemAction.Enabled());
  EXPECT_FALSE(a.UpdateItemProperty.Enabled());
  EXPECT_FALSE(a.PlayStandAlone.Enabled());
  // Adding an item or a category stays enabled even with an empty list.
  EXPECT_TRUE(a.AddFlashItemAction.Enabled());
  EXPECT_TRUE(a.AddCategoryAction.Enabled());
  // The pop-up entries with their own captions follow their commands.
  EXPECT_FALSE(form->ItemMenu().Find("Delete this Flash Item")->Enabled());
  // Pop-up entries are looked up by their own caption, not by the command's name.
  EXPECT_TRUE(form->ItemMenu().Find("Add a Flash Item")->Enabled());
}

TEST_F(MainWindow, MenusToolBarAndTrayCarryTheDesignedEntries) {
  auto captions = [](ui::MenuItem& menu) {
    std::vector<std::string> list;
    // Separators come back as "-", so a whole menu compares as one list of strings.
    for (int i = 0; i < menu.Count(); ++i) list.push_back(menu.Item(i).IsSeparator() ? "-" : menu.Item(i).Caption());
    return list;
  };
  ui::MainMenu& main = form->MainMenu1();
  // There are four top-level menus; only the first and third are compared entry by entry.
  ASSERT_EQ(main.Count(), 4);
  EXPECT_EQ(captions(main.Item(0)),
            (std::vector<std::string>{"Add Task from a URL", "Detect from a URL", "Detect from Cache",
                                      "Detect from a Web Archive...", "-", "Download", "-", "&Exit"}));
  EXPECT_EQ(captions(main.Item(2)), (std::vector<std::string>{"Flash Player", "-", "search for ...", "-", "Options"}));
  EXPECT_EQ(captions(form->TrayMenu()),
            (std::vector<std::string>{"Show/Hide Reelkeep (F7)", "Find in Current IE Window", "Detect from Cache",
                                      "Detect from a Web Archive...", "-", "Enable Shortcut Bar",
                                      "Show Hanging Window", "Options", "-", "&Exit"}));
  EXPECT_EQ(captions(form->CategoryMenu()),
            (std::vector<std::string>{"Add a New Category", "Delete This Category", "-", "&Property"}));
  std::vector<std::string> hints;
  for (int i = 0; i < form->ToolBar1().ButtonCount(); ++i) hints.push_back(form->ToolBar1().Button(i).Hint());
  // There are twelve buttons, and the ones at positions 3 and 8 carry no hint.
  EXPECT_EQ(hints, (std::vector<std::string>{"Add a task", "Detect from webpage", "Detect from cache", "",
                                             "Properties", "Browse its folder", "Download this Item", "Delete", "",
                                             "Search in Download Log", "Options", "Exit"}));
  EXPECT_EQ(form->RxTrayIcon().Hint(), "Press F7 to Show/Hide MainForm");
}

TEST_F(MainWindow, CopyDataFromThePageExtensionFilesAQueuedItem) {
  // EncodeSaveUrlData builds the record the copy-data message carries, here a URL and category 5.
  // The item is filed as Game with state N, so it also joins the shown Downloading list at its
  // end, and the message returns 0.
  EXPECT_EQ(SendCopyData(EncodeSaveUrlData({"http://h/new.swf", 5})), 0);
  auto item = FlashItemDelegate->GetFlashItemByUrl("http://h/new.swf");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->category_name, "Game");
  EXPECT_EQ(item->down_state, 'N');
  EXPECT_EQ(ListedUrls().back(), "http://h/new.swf");

  // Unknown category (the extension's -1): "Downloaded".
  SendCopyData(EncodeSaveUrlData({"http://h/nowhere.swf", -1}));
  // Category -1 matches no node, so the item is filed in category 2.
  EXPECT_EQ(FlashItemDelegate->GetFlashItemByUrl("http://h/nowhere.swf")->category_id, 2);

  // Short or overlong records are dropped.
  const size_t before = FlashItemDelegate->GetFlashItemList().size();
  // The altered record and the one cut to 107 bytes are both refused yet still answered with 0;
  // the unchanged item count shows nothing was filed.
  std::string overlong = EncodeSaveUrlData({"http://h/x.swf", 4});
  overlong[1] = static_cast<char>(101);
  EXPECT_EQ(SendCopyData(overlong), 0);
  EXPECT_EQ(SendCopyData(EncodeSaveUrlData({"http://h/y.swf", 4}).substr(0, 107)), 0);
  EXPECT_EQ(FlashItemDelegate->GetFlashItemList().size(), before);
}

// A hand-over adds its row to the list shown, where a refill would put it,
// and leaves the user's selection alone.
TEST_F(MainWindow, FilingAddsTheNewRowAndKeepsTheSelection) {
  auto& list = form->lvFlashItemsList();
  // Row 2 is made the only selected row before the new item arrives.
  list.Select(0, false);
  list.Select(2);
  SendCopyData(EncodeSaveUrlData({"http://h/added.swf", 2}));
  const auto rows = ListedUrls();
  // The new item goes into category 2 with state N, so it belongs to Downloading and is appended
  // last.
  EXPECT_EQ(rows, (std::vector<std::string>{"http://h/queued.swf", "http://h/failed.swf", "http://h/manual.swf",
                                            "http://h/added.swf"}));
  EXPECT_EQ(list.Selected(), 2);
  // A full refill yields the same order, so the appended row sits exactly where a refill puts it.
  form->FillItemList();
  EXPECT_EQ(ListedUrls(), rows);
  // The new row is its item's: selecting it shows the item.
  list.Select(0, false);
  // With row 3 selected alone, the grid shows the added item, so the row is bound to it.
  list.Select(3);
  EXPECT_EQ(form->lvItemInfo().Value("Source URL"), "http://h/added.swf");
}

TEST_F(MainWindow, Ref1FromElsewhereRebuildsTheTreeButNotItsOwn) {
  // NewCategory(4) makes a child of Mtv; once added, it gets id 7 and appears at depth 3 right
  // under Mtv.
  TCategoryObject clips = *CategoryDelegate->NewCategory(4);
  clips.name = "Clips";
  clips.path = "c:\\clips";
  CategoryDelegate->AddCategory(clips);
  // wParam names the window that sent the change; when it is this window, the tree is left as it
  // was, still seven nodes.
  SendMessageA(form->hwnd(), CategoriesChangedMsg, reinterpret_cast<WPARAM>(form->hwnd()), 0);
  EXPECT_EQ(TreeShape().size(), 7u);
  // A wParam of 0 counts as another sender, so the tree is rebuilt from the catalogue and gains
  // the eighth node.
  SendMessageA(form->hwnd(), CategoriesChangedMsg, 0, 0);
  ASSERT_EQ(TreeShape().size(), 8u);
  EXPECT_EQ(TreeShape()[4], "      Clips 7");
}

TEST_F(MainWindow, SystemFolderPageSwapsTheListsAndBack) {
  const auto rows = ListedUrls();
  // Page 1 hides the item list and shows the system file list filtered to .swf files; page 0 swaps
  // back, and the item list keeps its rows.
  form->PageList().SetActivePage(1);
  EXPECT_FALSE(form->lvFlashItemsList().Visible());
  EXPECT_TRUE(form->sysFileListView().Visible());
  EXPECT_EQ(form->sysFileListView().mask, "*.swf");
  form->PageList().SetActivePage(0);
  EXPECT_TRUE(form->lvFlashItemsList().Visible());
  EXPECT_FALSE(form->sysFileListView().Visible());
  EXPECT_EQ(ListedUrls(), rows);
}

TEST_F(MainWindow, ToggleHidesIntoTheTrayAndBringsTheWindowBack) {
  ASSERT_TRUE(IsWindowVisible(form->hwnd()));
  // Hiding also leaves the application minimised, so the hot key has to restore both.
  form->ToggleMainWindow();
  EXPECT_FALSE(IsWindowVisible(form->hwnd()));
  EXPECT_TRUE(ui::App().Minimized());
  // A WM_HOTKEY lParam holds the modifiers in its low word and the virtual key in its high word:
  // here no modifier and F7.
  SendMessageA(form->hwnd(), WM_HOTKEY, form->HotKeyId(), MAKELPARAM(0, VK_F7));
  EXPECT_TRUE(IsWindowVisible(form->hwnd()));
  EXPECT_FALSE(ui::App().Minimized());
  // Another key under the same id is not the hot key.
  SendMessageA(form->hwnd(), WM_HOTKEY, form->HotKeyId(), MAKELPARAM(0, VK_F8));
  EXPECT_TRUE(IsWindowVisible(form->hwnd()));
}

TEST_F(MainWindow, OptionsAreSavedWhenTheWindowGoes) {
  // Flipping the loaded value means the reload can only match if the window wrote it back.
  AppOptions->b_preview = !AppOptions->b_preview;
  const bool expected = AppOptions->b_preview;
  // Destroying the window releases AppOptions and saves the options through OptionsDelegate.
  form.reset();
  EXPECT_EQ(AppOptions, nullptr);
  EXPECT_EQ(OptionsDelegate->LoadOptions()->b_preview, expected);
}

TEST_F(MainWindow, HelpManualOpensTheRegisteredDocumentMaximised) {
  HKEY key = nullptr;
  // The manual's path is read from this current-user key; any value already there is kept in saved
  // and written back afterwards.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SoftWare\\reelkeep", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  char saved[512] = "";
  DWORD size = sizeof saved;
  const bool had = RegQueryValueExA(key, "helppath", nullptr, nullptr, reinterpret_cast<BYTE*>(saved), &size) ==
                   ERROR_SUCCESS;
  const char manual[] = "c:\\reelkeep\\help.chm";
  // sizeof manual counts the terminating null, as REG_SZ data should.
  RegSetValueExA(key, "helppath", 0, REG_SZ, reinterpret_cast<const BYTE*>(manual), sizeof manual);
  // The first click, with the value set, opens the document with show 3, SW_SHOWMAXIMIZED.
  form->MainMenu1().Find("helpmanual1")->Click();
  RegDeleteValueA(key, "helppath");
  // The second click, with the value gone, still reaches ShellOpen with an empty file name.
  form->MainMenu1().Find("helpmanual1")->Click();
  if (had) RegSetValueExA(key, "helppath", 0, REG_SZ, reinterpret_cast<const BYTE*>(saved), size);
  RegCloseKey(key);
  EXPECT_EQ(shell.opened, (std::vector<std::string>{"c:\\reelkeep\\help.chm||3", "||3"}));
}

TEST_F(MainWindow, AboutBoxShowsTheHomePageOfStashIni) {
  const std::string ini = ProgramFolder() + "stash.ini";
  std::string shown;
  // The hook runs when the about box is shown modally. It reads the home-page label, checks the
  // caption and presses Continue so that Execute returns.
  ui::SetModalHook([&](ui::Form& about) {
    shown = about.Find("lblHomePage").Text();
    EXPECT_EQ(about.Text(), "About Reelkeep");
    about.Get<ui::Button>("btnContinue").Click();
  });
  // Without stash.ini, the label shows the product name and version.
  std::remove(ini.c_str());
  form->actions().ShowAbout.Execute();
  EXPECT_EQ(shown, "Reelkeep 4.5");

  // With a Homepage entry under [Info], the label shows that value instead; the file is removed
  // again straight after.
  std::ofstream(ini) << "[Info]\r\nHomepage=http://reelkeep.example/\r\n";
  form->actions().ShowAbout.Execute();
  std::remove(ini.c_str());
  ui::SetModalHook(nullptr);
  EXPECT_EQ(shown, "http://reelkeep.example/");
}

}  // namespace
