// The library's commands run on the main window in this process, on a
// private catalogue whose categories keep their folders in a temporary
// folder: real files move, dialogs are driven through the modal hook and
// questions answered by the scripted dialogs.
#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "discovery/addTaskRules.h"
#include "discovery/addtaskfromurlUnit.h"
#include "downloads/DownloadManager.h"
#include "downloads/TaskManager.h"
#include "forms/windowUtil.h"
#include "mainwindow/CategoryManageUnit.h"
#include "mainwindow/commandRules.h"
#include "mainwindow/mainUnit.h"
#include "mainwindow/renameUnit.h"
#include "mainwindow/searchUnit.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/support/HttpServer.h"
#include "tests/support/PumpUntil.h"
#include "ui/Controls.h"
#include "ui/TreeComboBox.h"

namespace {

namespace fs = std::filesystem;

// Each test drives a real main form over the fixture's catalogue. The helpers reach the tree and
// list through the form's own controls, so what they see is what the window shows.
class Commands : public DelegatesTest {
 protected:
  void SetUp() override {
    DelegatesTest::SetUp();
    // WindowUtil is set up before any form opens, and TearDown resets the form before it, so the
    // form never runs without it.
    WindowUtil = std::make_unique<TWindowUtil>();
    // Every category folder inside the test's own folder.
    for (int64_t id : {2, 4, 5, 6}) {
      auto category = CategoryDelegate->GetCategory(id);
      category->path = Folder(category->name);
      CategoryDelegate->UpdateCategory(*category);
    }
  }
  void TearDown() override {
    // The hook is cleared first, then the form is destroyed, then WindowUtil, and only then does
    // the base fixture stop the delegates and the catalogue store.
    ui::SetModalHook(nullptr);
    form.reset();
    WindowUtil.reset();
    DelegatesTest::TearDown();
  }

  // The form shows the catalogue as it stands, so each test stores its items before calling Open.
  void Open() { form = std::make_unique<TMainForm>(false); }

  // Short names: a category's folder holds at most 64 characters.
  std::string Folder(const std::string& name) const {
    // "Downloaded" maps to the short "dl"; other names are used as they stand. The trailing
    // backslash lets callers append a file name directly, as in Folder("Mtv") + name.
    return dir.file(name == "Downloaded" ? "dl" : name) + "\\";
  }

  // A stored item of a category; `withFile` writes its file too.
  int64_t AddItem(const std::string& name, char state, int64_t category, bool withFile = false) {
    auto item = FlashItemDelegate->NewFlashItem();
    auto owner = CategoryDelegate->GetCategory(category);
    item->url = "http://h/" + name;
    item->down_state = state;
    item->category_id = category;
    item->category_name = owner->name;
    item->savepath = owner->path;
    item->savefilename = name;
    FlashItemDelegate->AddFlashItem(*item);
    // Only with withFile is a file written. Its content "FWS movie " plus the name is read back
    // later to prove a moved or renamed file is the same one.
    if (withFile) {
      fs::create_directories(owner->path);
      testsupport::WriteFileBytes(owner->path + name, "FWS movie " + name);
    }
    return item->id;
  }

  TFlashItemObject Stored(const std::string& name) const {
    auto item = FlashItemDelegate->GetFlashItemByUrl("http://h/" + name);
    // A copy is returned, or a default item when the address is not stored, so a test can check
    // the fields of a removed item without dereferencing null.
    return item ? *item : TFlashItemObject{};
  }
  bool Exists(const std::string& name) const { return FlashItemDelegate->GetFlashItemByUrl("http://h/" + name) != nullptr; }

  ui::TreeNode Node(const std::string& text) const {
    // Nodes are found by the text they show, so the tests rely on category names differing across
    // the tree.
    return form->tvwclass().Find([&](ui::TreeNode n) { return n.Text() == text; });
  }
  void SelectNode(const std::string& text) { form->tvwclass().Select(Node(text)); }
  void SelectAllRows() {
    // Each row is added to the selection in turn, so a command run next acts on every row shown.
    for (int row = 0; row < form->lvFlashItemsList().Count(); ++row) form->lvFlashItemsList().Select(row);
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    auto& list = form->lvFlashItemsList();
    // Column 0 holds the file name, which is what the tests compare rows against.
    for (int row = 0; row < list.Count(); ++row) rows.push_back(list.Text(row, 0));
    return rows;
  }
  std::vector<std::string> TreeTexts() const {
    std::vector<std::string> texts;
    // The texts of all nodes are collected, so a before/after comparison proves no node was added
    // or renamed.
    for (ui::TreeNode node : form->tvwclass().Nodes()) texts.push_back(node.Text());
    return texts;
  }

  // Drops the selected rows onto a node as the mouse would let them go.
  bool DropOn(const std::string& nodeText) {
    // The item goes in where the rectangle comes back.
    RECT r{};
    const HTREEITEM item = Node(nodeText).Item();
    // TVM_GETITEMRECT reads the item handle from the start of the RECT it receives and overwrites
    // that memory with the rectangle. The handle must therefore be copied in before the message is
    // sent.
    std::memcpy(&r, &item, sizeof item);
    // TRUE asks for the rectangle of the node's text only. Its centre is where the rows are let
    // go, and DropOnto's result tells whether the tree took them.
    form->tvwclass().Send(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    return ui::Control::DropOnto(form->lvFlashItemsList(), form->tvwclass(), (r.left + r.right) / 2,
                                 (r.top + r.bottom) / 2);
  }

  // Runs `command` with `act` acting on the dialog it shows.
  template <class TDialog>
  bool WithDialog(ui::Action& command, const std::function<void(TDialog&)>& act) {
    // The command returns true only if it showed a modal form. Tests that expect a command to
    // refuse check for false.
    bool shown = false;
    ui::SetModalHook([&](ui::Form& form) {
      auto* dialog = dynamic_cast<TDialog*>(&form);
      // A form of another type fails the test. The failed ASSERT returns from the hook lambda
      // only, so act is skipped and the form's caption is printed to show what appeared instead.
      ASSERT_NE(dialog, nullptr) << form.Text();
      shown = true;
      act(*dialog);
    });
    command.Execute();
    // The hook is removed after the command, because its lambda captures this call's locals and
    // must not catch a later dialog.
    ui::SetModalHook(nullptr);
    return shown;
  }

  // Made by Open, and reset in TearDown and before a simulated restart.
  std::unique_ptr<TMainForm> form;
};

// ---- Deleting and clearing -----------------------------------------------------------

TEST_F(Commands, DeleteMarksDeletedThenRemovesAndNeverTouchesFiles) {
  // Three downloaded items in Mtv, each with a file. Deleting them from Mtv only marks them 'X',
  // and they leave Mtv's list.
  for (const char* name : {"a.swf", "b.swf", "c.swf"}) AddItem(name, 'D', 4, true);
  Open();
  SelectNode("Mtv");
  SelectAllRows();
  form->actions().DeleteFlashItemAction.Execute();
  EXPECT_TRUE(Rows().empty());
  for (const char* name : {"a.swf", "b.swf", "c.swf"}) EXPECT_EQ(Stored(name).down_state, 'X') << name;

  // In the Deleted view the marked items appear, shown with image 2. A delete there removes the
  // record itself, yet every file stays in Mtv's folder and no question is asked.
  SelectNode("Deleted");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a.swf", "b.swf", "c.swf"}));
  EXPECT_EQ(form->lvFlashItemsList().ImageIndex(0), 2);
  // Row 0 is deselected so that only b.swf is acted on.
  form->lvFlashItemsList().Select(0, false);
  form->lvFlashItemsList().Select(1);
  // The Delete key in the list is the same command.
  form->lvFlashItemsList().Send(WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a.swf", "c.swf"}));
  EXPECT_FALSE(Exists("b.swf"));
  for (const char* name : {"a.swf", "b.swf", "c.swf"}) EXPECT_TRUE(fs::exists(Folder("Mtv") + name)) << name;
  EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(Commands, ClearEmptiesTheViewWithoutAQuestion) {
  // Only the 'P' and 'F' items appear under Downloading; the 'D' item stays out of that view and
  // keeps its state through the Clear.
  AddItem("p.swf", 'P', 2);
  AddItem("f.swf", 'F', 2);
  AddItem("kept.swf", 'D', 2);
  Open();
  SelectNode("Downloading");
  ASSERT_EQ(Rows().size(), 2u);
  form->actions().ClearFlashItemAction.Execute();
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(Stored("p.swf").down_state, 'X');
  EXPECT_EQ(Stored("f.swf").down_state, 'X');
  EXPECT_EQ(Stored("kept.swf").down_state, 'D');
  SelectNode("Deleted");
  // A Clear in the Deleted view removes the marked records entirely, again without a question.
  form->actions().ClearFlashItemAction.Execute();
  EXPECT_FALSE(Exists("p.swf"));
  EXPECT_FALSE(Exists("f.swf"));
  EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(Commands, DeletingTheRunningDownloadAsksAndNoLeavesTheRestAlone) {
  testsupport::HttpServer server;
  testsupport::HttpReply stall;
  // The server sends part of a body and then stalls, so the download of this 'N' item stays
  // running until the test stops it.
  stall.body = std::string(4096, 'x');
  stall.ending = testsupport::HttpReply::Ending::Stall;
  server.Serve("/running.swf", stall);
  auto item = FlashItemDelegate->NewFlashItem();
  item->url = server.Url("/running.swf");
  item->down_state = 'N';
  item->category_id = 2;
  item->savepath = Folder("Downloaded");
  item->savefilename = "running.swf";
  FlashItemDelegate->AddFlashItem(*item);
  const int64_t running = item->id;
  AddItem("later.swf", 'P', 2);
  Open();
  // The test waits until the task manager is busy with this very item, so the delete below hits
  // the running download.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return TheTaskManager->Busy() && CurrentDownloadId == running; }));

  SelectNode("Downloading");
  SelectAllRows();
  // Answering No stops the whole command: the running download continues, and the queued later.swf
  // keeps its 'P' as well.
  dialogs.answerYes = false;
  form->actions().DeleteFlashItemAction.Execute();
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].text, "The flash item is downloading, delete it anyway?");
  EXPECT_EQ(dialogs.asked[0].caption, "Confirm");
  EXPECT_TRUE(TheTaskManager->Busy());
  EXPECT_EQ(FlashItemDelegate->GetFlashItem(running)->down_state, 'N');
  EXPECT_EQ(Stored("later.swf").down_state, 'P');

  SelectAllRows();
  // Answering Yes stops the download and marks both items deleted.
  dialogs.answerYes = true;
  form->actions().DeleteFlashItemAction.Execute();
  EXPECT_FALSE(TheTaskManager->Busy());
  EXPECT_EQ(FlashItemDelegate->GetFlashItem(running)->down_state, 'X');
  EXPECT_EQ(Stored("later.swf").down_state, 'X');
}

// ---- Queue, properties, folder ---------------------------------------------------------

TEST_F(Commands, DownloadQueuesAManualItemAndOnlyInTheQueueView) {
  AddItem("manual.swf", 'P', 2);
  AddItem("done.swf", 'D', 2);
  Open();
  SelectNode("Downloaded");
  // Start is disabled in the Downloaded view and enabled in the queue view. Running it turns the
  // manual 'P' item into 'N'.
  EXPECT_FALSE(form->actions().StartDownAction.Enabled());
  SelectNode("Downloading");
  ASSERT_TRUE(form->actions().StartDownAction.Enabled());
  form->actions().StartDownAction.Execute();
  EXPECT_EQ(Stored("manual.swf").down_state, 'N');
}

TEST_F(Commands, ExploreOpensTheItemsFolderWhenItExists) {
  // The shell dialogs record each open request instead of launching anything, and report success.
  struct Shell : RecordingDialogs {
    bool ShellOpen(const std::string& file, const std::string& parameters, int show) override {
      opened.push_back(file + "|" + parameters + "|" + std::to_string(show));
      return true;
    }
    std::vector<std::string> opened;
  } shell;
  ui::SetDialogs(&shell);
  AddItem("here.swf", 'D', 4, true);
  AddItem("nowhere.swf", 'D', 5);
  Open();
  SelectNode("Mtv");
  form->actions().ExploreItem.Execute();
  // The Game item's folder was never created, so this second Explore opens nothing. Only Mtv's
  // folder is recorded, with empty parameters and show mode 1.
  SelectNode("Game");  // its folder was never made
  form->actions().ExploreItem.Execute();
  // The recording dialogs are put back before shell, a local, goes out of scope.
  ui::SetDialogs(&dialogs);
  EXPECT_EQ(shell.opened, (std::vector<std::string>{Folder("Mtv") + "|" + "|1"}));
}

TEST_F(Commands, PropertiesMoveAndRenameTheFileOrKeepTheOldPlace) {
  AddItem("movie.swf", 'D', 4, true);
  Open();
  SelectNode("Mtv");
  // Opens Properties on a downloaded item, picks Game in the drop-down tree with Enter, checks
  // that the save path follows to Game's folder, then sets the name and confirms.
  auto toGame = [&](const std::string& newName) {
    return WithDialog<TAddTaskfromUrl>(form->actions().UpdateItemProperty, [&](TAddTaskfromUrl& d) {
      EXPECT_EQ(d.Text(), "Properties");
      // A downloaded item: its stored name, the address and the start mode fixed.
      EXPECT_EQ(d.edtSaveFileName().Text(), "movie.swf");
      EXPECT_TRUE(d.edtUrl().Style() & ES_READONLY);
      EXPECT_FALSE(d.rdoManually().Enabled());
      EXPECT_EQ(d.tvwclass().ShownText(), "Mtv");
      EXPECT_EQ(d.cmbSavePath().Text(), Folder("Mtv"));
      auto& tree = d.tvwclass().Tree();
      d.tvwclass().DropDown();
      tree.Select(tree.Find([](ui::TreeNode n) { return n.Text() == "Game"; }));
      tree.Send(WM_KEYDOWN, VK_RETURN, 0);
      EXPECT_EQ(d.cmbSavePath().Text(), Folder("Game"));
      d.edtSaveFileName().SetText(newName);
      d.btnOk().Click();
    });
  };
  // A file of that name waits in Game: the move fails, nothing is lost.
  fs::create_directories(Folder("Game"));
  // A file already named clip.swf in Game makes the move fail. The item still changes to Game's
  // category (5), but its path stays in Mtv, the other file is untouched, and one notice reports
  // it.
  testsupport::WriteFileBytes(Folder("Game") + "clip.swf", "other");
  ASSERT_TRUE(toGame("clip.swf"));
  TFlashItemObject item = Stored("movie.swf");
  EXPECT_EQ(item.category_id, 5);
  EXPECT_EQ(item.FilePath(), Folder("Mtv") + "movie.swf");
  EXPECT_TRUE(fs::exists(Folder("Mtv") + "movie.swf"));
  EXPECT_EQ(testsupport::ReadFileBytes(Folder("Game") + "clip.swf"), "other");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("could not be moved"), std::string::npos) << notices[0];

  // The item now shows under Game, its file still in Mtv's folder.
  SelectNode("Game");
  ASSERT_EQ(Rows(), (std::vector<std::string>{"movie.swf"}));
  notices.clear();
  // From the Game view the second attempt moves the file to Game's folder under the new name. The
  // content shows it is the same file, the old copy is gone, and the notice names both paths.
  ASSERT_TRUE(WithDialog<TAddTaskfromUrl>(form->actions().UpdateItemProperty, [&](TAddTaskfromUrl& d) {
    d.edtSaveFileName().SetText("renamed.swf");
    d.btnOk().Click();
  }));
  item = Stored("movie.swf");
  EXPECT_EQ(item.FilePath(), Folder("Game") + "renamed.swf");
  EXPECT_EQ(testsupport::ReadFileBytes(Folder("Game") + "renamed.swf"), "FWS movie movie.swf");
  EXPECT_FALSE(fs::exists(Folder("Mtv") + "movie.swf"));
  EXPECT_EQ(notices, (std::vector<std::string>{Folder("Mtv") + "movie.swf has been moved to " + Folder("Game") +
                                               "renamed.swf"}));
}

TEST_F(Commands, PropertiesOfAQueuedItemCancelAndADeletedCategory) {
  // A queued item in Game and a downloaded item in category 6, whose category is later deleted.
  AddItem("queued.swf", 'P', 5);
  AddItem("orphan.swf", 'D', 6);
  Open();
  SelectNode("Downloading");
  // Cancel by the title bar changes nothing.
  ASSERT_TRUE(WithDialog<TAddTaskfromUrl>(form->actions().UpdateItemProperty, [&](TAddTaskfromUrl& d) {
    // For a queued item the address stays editable and the manual start mode is checked. Closing
    // by the title bar discards the typed address.
    EXPECT_FALSE(d.edtUrl().Style() & ES_READONLY);
    EXPECT_TRUE(d.rdoManually().Checked());
    d.edtUrl().SetText("http://h/elsewhere.swf");
    d.Send(WM_CLOSE);
  }));
  EXPECT_EQ(Stored("queued.swf").savefilename, "queued.swf");
  // The name of a queued item follows its address; the state stays.
  ASSERT_TRUE(WithDialog<TAddTaskfromUrl>(form->actions().UpdateItemProperty, [&](TAddTaskfromUrl& d) {
    d.txtcomment().SetText("later");
    // The file name is taken from the address's last segment. After OK the item is stored under
    // its new address with state 'P', the new comment and Game's folder.
    d.edtUrl().SetText("http://h/x/renamed.swf");
    EXPECT_EQ(d.edtSaveFileName().Text(), "renamed.swf");
    d.btnOk().Click();
  }));
  auto item = FlashItemDelegate->GetFlashItemByUrl("http://h/x/renamed.swf");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->down_state, 'P');
  EXPECT_EQ(item->comment, "later");
  EXPECT_EQ(item->FilePath(), Folder("Game") + "renamed.swf");

  // The category of a downloaded item is gone: nothing opens.
  CategoryDelegate->DeleteCategory(6);
  FlashItemDelegate->GetFlashItemList();
  TSearchCriteria orphan{"orphan", true, false, false, 0};
  // After category 6 is deleted, a search lists the orphan item. Properties on it opens no dialog.
  form->FillSearchResults(orphan);
  form->lvFlashItemsList().Select(0);
  EXPECT_FALSE(WithDialog<TAddTaskfromUrl>(form->actions().UpdateItemProperty, [](TAddTaskfromUrl&) {}));
}

// ---- Add by address ---------------------------------------------------------------------

TEST_F(Commands, AddByAddressFollowsTheAddressRulesAndStoresTheDirectForm) {
  Open();
  auto& add = form->actions().AddFlashItemAction;
  // OK is enabled only while the address yields a file name with an extension: "a/b/c.swf" gives
  // "c.swf", and "a/b/c." gives an empty name. The upper-case address is refused as well.
  ASSERT_TRUE(WithDialog<TAddTaskfromUrl>(add, [&](TAddTaskfromUrl& d) {
    EXPECT_EQ(d.Text(), "Add a Flash item with its URL");
    EXPECT_FALSE(d.btnOk().Enabled());
    EXPECT_EQ(d.cmbSavePath().Text(), kDefaultSaveFolder);
    EXPECT_EQ(d.tvwclass().ShownText(), "Downloaded");
    d.edtUrl().SetText("a/b/c.swf");
    EXPECT_TRUE(d.btnOk().Enabled());
    EXPECT_EQ(d.edtSaveFileName().Text(), "c.swf");
    d.edtUrl().SetText("a/b/c.");
    EXPECT_FALSE(d.btnOk().Enabled());
    EXPECT_EQ(d.edtSaveFileName().Text(), "");
    d.edtUrl().SetText("http://h/MOVIE.SWF");
    EXPECT_FALSE(d.btnOk().Enabled());
    d.edtUrl().SetText("http://h/new/movie.swf");
    d.rdoManually().Click();
    d.btnOk().Click();
  }));
  // Manual mode stores 'P' with the immediate flag off. The item goes into Downloaded (2) but
  // keeps the default save folder, because no category was picked in the tree.
  TFlashItemObject item = Stored("new/movie.swf");
  EXPECT_EQ(item.down_state, 'P');
  EXPECT_FALSE(item.down_immediate_flag);
  EXPECT_EQ(item.category_id, 2);
  EXPECT_EQ(item.category_name, "Downloaded");
  EXPECT_EQ(item.savepath, kDefaultSaveFolder);  // the folder shown until a category is chosen
  EXPECT_EQ(item.savefilename, "movie.swf");

  const std::string watch = std::string(kDefaultVideoSiteRoot) + "/watch?v=abc123";
  // A watch address gives the name "abc123.swf" from its v value. Without manual mode the item is
  // stored as 'N' under the address RewriteWatchAddress gives for it, in Fun's folder.
  ASSERT_TRUE(WithDialog<TAddTaskfromUrl>(add, [&](TAddTaskfromUrl& d) {
    d.edtUrl().SetText(watch);
    EXPECT_TRUE(d.btnOk().Enabled());
    EXPECT_EQ(d.edtSaveFileName().Text(), "abc123.swf");
    auto& tree = d.tvwclass().Tree();
    d.tvwclass().DropDown();
    tree.Select(tree.Find([](ui::TreeNode n) { return n.Text() == "Fun"; }));
    tree.Send(WM_KEYDOWN, VK_RETURN, 0);
    d.btnOk().Click();
  }));
  auto direct = FlashItemDelegate->GetFlashItemByUrl(RewriteWatchAddress(watch, kDefaultVideoSiteRoot));
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(direct->down_state, 'N');
  EXPECT_EQ(direct->FilePath(), Folder("Fun") + "abc123.swf");

  // A typed name that leaves the folder is refused; the title bar cancels.
  const size_t before = FlashItemDelegate->GetFlashItemList().size();
  // A name climbing out of the folder keeps the dialog open and shows one message naming the typed
  // text. After the close, the item count is unchanged.
  ASSERT_TRUE(WithDialog<TAddTaskfromUrl>(add, [&](TAddTaskfromUrl& d) {
    d.edtUrl().SetText("http://h/evil.swf");
    d.edtSaveFileName().SetText("..\\..\\evil.swf");
    d.btnOk().Click();
    EXPECT_TRUE(IsWindowVisible(d.hwnd()));
    d.Send(WM_CLOSE);
  }));
  EXPECT_EQ(FlashItemDelegate->GetFlashItemList().size(), before);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_NE(dialogs.shown[0].find("..\\..\\evil.swf"), std::string::npos);
}

// ---- Drag and drop ----------------------------------------------------------------------

TEST_F(Commands, DraggingRowsOntoACategoryMovesTheirFiles) {
  // Two of three Mtv rows dropped on Game: their records take Game's name and folder, the files
  // move, and one notice is raised per file.
  AddItem("one.swf", 'D', 4, true);
  AddItem("two.swf", 'D', 4, true);
  AddItem("three.swf", 'D', 4, true);
  Open();
  SelectNode("Mtv");
  form->lvFlashItemsList().Select(0);
  form->lvFlashItemsList().Select(1);
  ASSERT_TRUE(DropOn("Game"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"three.swf"}));
  for (const char* name : {"one.swf", "two.swf"}) {
    EXPECT_EQ(Stored(name).FilePath(), Folder("Game") + name);
    EXPECT_EQ(Stored(name).category_name, "Game");
    EXPECT_TRUE(fs::exists(Folder("Game") + name));
    EXPECT_FALSE(fs::exists(Folder("Mtv") + name));
  }
  EXPECT_EQ(notices.size(), 2u);

  // Onto "Deleted": marked deleted, the file stays and the record still finds it.
  notices.clear();
  form->lvFlashItemsList().Select(0);
  // A drop on Deleted only marks the item 'X'. Its path and file stay in Mtv, and no notice is
  // given.
  ASSERT_TRUE(DropOn("Deleted"));
  EXPECT_EQ(Stored("three.swf").down_state, 'X');
  EXPECT_EQ(Stored("three.swf").FilePath(), Folder("Mtv") + "three.swf");
  EXPECT_TRUE(notices.empty());

  // Back out of "Deleted" onto Fun: downloaded again, the file follows.
  SelectNode("Deleted");
  form->lvFlashItemsList().Select(0);
  // Dropped from the Deleted view onto Fun, the item is 'D' again and its file moves to Fun's
  // folder.
  ASSERT_TRUE(DropOn("Fun"));
  EXPECT_EQ(Stored("three.swf").down_state, 'D');
  EXPECT_TRUE(fs::exists(Folder("Fun") + "three.swf"));

  // Neither the root nor the queue takes items.
  SelectNode("Game");
  form->lvFlashItemsList().Select(0);
  // Both drops are refused, and one.swf keeps its category and state.
  EXPECT_FALSE(DropOn("Reelkeep"));
  EXPECT_FALSE(DropOn("Downloading"));
  EXPECT_EQ(Stored("one.swf").category_id, 5);
  EXPECT_EQ(Stored("one.swf").down_state, 'D');
}

// ---- Categories ---------------------------------------------------------------------------

TEST_F(Commands, AddEditAndDeleteCategories) {
  Open();
  SelectNode("Downloaded");
  // Under Downloaded the hint shows the parent's id and name, and OK waits for a name. The client
  // area is 292 by 187. The path follows the name as parent folder plus name.
  ASSERT_TRUE(WithDialog<TCategoryManage>(form->actions().AddCategoryAction, [&](TCategoryManage& d) {
    EXPECT_EQ(d.Text(), "Add a New Category");
    EXPECT_EQ(d.lblCatHint().Text(), "Sub Category of : [2,Downloaded]");
    EXPECT_FALSE(d.btnOk().Enabled());
    RECT client = d.ClientRect();
    EXPECT_EQ(client.right, 292);
    EXPECT_EQ(client.bottom, 187);
    d.edtcatname().SetText("Cartoons");
    EXPECT_EQ(d.edtcatpath().Text(), Folder("Downloaded") + "Cartoons");
    d.btnOk().Click();
  }));
  // The folder is created on disk, and the stored path gains a trailing backslash the dialog did
  // not show.
  EXPECT_TRUE(fs::is_directory(Folder("Downloaded") + "Cartoons"));
  ASSERT_TRUE(Node("Cartoons"));
  auto cartoons = CategoryDelegate->GetCategory(Node("Cartoons").Data());
  EXPECT_EQ(cartoons->path, Folder("Downloaded") + "Cartoons\\");
  EXPECT_EQ(cartoons->parent_id, 2);

  // Under the root: the folder goes under "Downloaded"'s, not the working folder.
  SelectNode("Reelkeep");
  // Under the root the hint is empty, and the relative path "Top" is resolved against Downloaded's
  // folder.
  ASSERT_TRUE(WithDialog<TCategoryManage>(form->actions().AddCategoryAction, [&](TCategoryManage& d) {
    EXPECT_EQ(d.lblCatHint().Text(), "");
    d.edtcatname().SetText("Top");
    d.edtcatpath().SetText("Top");
    d.btnOk().Click();
  }));
  ASSERT_TRUE(Node("Top"));
  EXPECT_EQ(CategoryDelegate->GetCategory(Node("Top").Data())->path, Folder("Downloaded") + "Top\\");

  // Names that leave the folder or name a device, and folders longer than the
  // catalogue keeps, are refused; the dialog stays open.
  struct Refused {
    std::string name, path;
  };
  // Each refused entry shows one message and leaves the dialog open until Cancel, so three
  // messages are expected in all. The over-long folder is never created.
  for (const Refused& r : {Refused{"..\\up", ""}, Refused{"nul", ""},
                           Refused{"Long", Folder("Downloaded") + std::string(40, 'x')}}) {
    ASSERT_TRUE(WithDialog<TCategoryManage>(form->actions().AddCategoryAction, [&](TCategoryManage& d) {
      d.edtcatname().SetText(r.name);
      if (!r.path.empty()) d.edtcatpath().SetText(r.path);
      d.btnOk().Click();
      EXPECT_TRUE(IsWindowVisible(d.hwnd())) << r.name;
      d.btnCancel().Click();
    }));
  }
  EXPECT_EQ(dialogs.shown.size(), 3u);
  EXPECT_FALSE(fs::exists(Folder("Downloaded") + std::string(40, 'x')));

  // Not under the queue or "Deleted".
  for (const char* system : {"Downloading", "Deleted"}) {
    SelectNode(system);
    // In the queue and Deleted views, Add Category opens no dialog.
    EXPECT_FALSE(WithDialog<TCategoryManage>(form->actions().AddCategoryAction, [](TCategoryManage&) {}));
  }

  // Edit: name and path shown, OK enabled; the path does not follow the name.
  SelectNode("Cartoons");
  // Editing shows the stored path. Renaming the category leaves that path, and the folder on disk,
  // as they were.
  ASSERT_TRUE(WithDialog<TCategoryManage>(form->actions().UpdateCatProperty, [&](TCategoryManage& d) {
    EXPECT_EQ(d.edtcatname().Text(), "Cartoons");
    EXPECT_TRUE(d.btnOk().Enabled());
    d.edtcatname().SetText("Toons");
    EXPECT_EQ(d.edtcatpath().Text(), Folder("Downloaded") + "Cartoons\\");
    d.btnOk().Click();
  }));
  EXPECT_TRUE(Node("Toons"));
  // Cancel writes nothing.
  SelectNode("Toons");
  ASSERT_TRUE(WithDialog<TCategoryManage>(form->actions().UpdateCatProperty, [&](TCategoryManage& d) {
    d.edtcatname().SetText("Never");
    d.Send(WM_CLOSE);
  }));
  EXPECT_FALSE(Node("Never"));

  // An empty path: the message, nothing stored.
  const auto before = TreeTexts();
  SelectNode("Mtv");
  dialogs.shown.clear();
  // An empty path brings the message shown and stores no category, so the tree is unchanged.
  ASSERT_TRUE(WithDialog<TCategoryManage>(form->actions().AddCategoryAction, [&](TCategoryManage& d) {
    d.edtcatname().SetText("Empty");
    d.edtcatpath().SetText("");
    d.btnOk().Click();
  }));
  EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"the path is not specified yet"}));
  EXPECT_EQ(TreeTexts(), before);

  // Delete: a node with children is refused, a leaf asks first.
  SelectNode("Downloaded");
  dialogs.shown.clear();
  // Downloaded has sub categories, so it is refused with a warning and no question. The leaf Toons
  // is asked about: No keeps it, Yes removes it, which makes two questions in all.
  form->actions().DeleteCategoryAction.Execute();
  EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"Warning: you should delele its sub category first"}));
  SelectNode("Toons");
  dialogs.answerYes = false;
  form->actions().DeleteCategoryAction.Execute();
  EXPECT_TRUE(Node("Toons"));
  dialogs.answerYes = true;
  form->actions().DeleteCategoryAction.Execute();
  EXPECT_FALSE(Node("Toons"));
  ASSERT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(dialogs.asked[1].text, "Are you sure to delete the category [Toons]?");
  EXPECT_EQ(dialogs.asked[1].caption, "confirm");
  // The folder stays on disk.
  EXPECT_TRUE(fs::is_directory(Folder("Downloaded") + "Cartoons"));
}

// Handles received in wParam with the change message. The list is global because a window
// procedure cannot capture test state.
std::vector<HWND> heardFrom;

LRESULT CALLBACK ListenForCategoryChanges(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The id must also be nonzero, so that if it were 0, WM_NULL messages would not be counted.
  if (msg == CategoriesChangedMsg && CategoriesChangedMsg) heardFrom.push_back(reinterpret_cast<HWND>(wp));
  return DefWindowProcA(hwnd, msg, wp, lp);
}

TEST_F(Commands, CategoryChangesAreAnnouncedToOtherWindows) {
  Open();
  // A window of another "process" listening for "ref1".
  WNDCLASSA cls{};
  // A top-level window of its own class in this process stands in for the other program's window.
  cls.lpfnWndProc = ListenForCategoryChanges;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = "CommandsTestListener";
  RegisterClassA(&cls);
  HWND listener = CreateWindowA("CommandsTestListener", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                cls.hInstance, nullptr);
  ASSERT_NE(listener, nullptr);
  heardFrom.clear();
  SelectNode("Fun");
  dialogs.answerYes = true;
  form->actions().DeleteCategoryAction.Execute();
  // Messages are pumped until the listener has heard. The first sender must be the main form, and
  // Fun must be gone from the tree.
  EXPECT_TRUE(testsupport::PumpUntil([] { return !heardFrom.empty(); }));
  DestroyWindow(listener);
  ASSERT_FALSE(heardFrom.empty());
  EXPECT_EQ(heardFrom[0], form->hwnd());
  EXPECT_FALSE(Node("Fun"));
}

// ---- Search and rename --------------------------------------------------------------------

TEST_F(Commands, SearchListsOnlyMatchesFromEveryView) {
  // Items in several categories and states. The queued item gets "mov" in its address and comment
  // but not in its file name.
  AddItem("movie.swf", 'D', 4);
  AddItem("Movie2.swf", 'X', 5);
  AddItem("queued.swf", 'N', 2);
  {
    auto item = FlashItemDelegate->GetFlashItemByUrl("http://h/queued.swf");
    item->url = "http://h/mov/queued.swf";
    item->comment = "from mov page";
    FlashItemDelegate->UpdateFlashItem(*item);
  }
  AddItem("other.swf", 'D', 4);
  Open();
  SelectNode("Mtv");
  auto search = [&](const std::string& text, bool fileOnly, bool cancel = false) {
    // Each search checks the dialog's defaults: address search on and the text limit at
    // kSearchTextMax. Then it optionally narrows the search to file names, and confirms or
    // cancels.
    return WithDialog<TFrmSearch>(form->actions().SearchAction, [&](TFrmSearch& d) {
      EXPECT_EQ(d.Text(), "Search");
      EXPECT_TRUE(d.chk_search_in_url().Checked());
      EXPECT_EQ(d.edt_for_search().Send(EM_GETLIMITTEXT), static_cast<LRESULT>(kSearchTextMax));
      d.edt_for_search().SetText(text);
      if (fileOnly) {
        d.chk_search_in_url().SetChecked(false);
        d.chk_search_in_comment().SetChecked(false);
      }
      (cancel ? d.btnCancel() : d.btnOk()).Click();
    });
  };
  ASSERT_TRUE(search(" MOV ", true));
  // File names only: movie.swf from Mtv and the deleted Movie2.swf from Game are both listed, so
  // results span all views, and the tree's selection stays on Mtv.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"movie.swf", "Movie2.swf"}));
  EXPECT_EQ(form->tvwclass().Selected().Text(), "Mtv");

  ASSERT_TRUE(search("mov", false));
  // With address and comment included, the queued item joins the results, and its comment is shown
  // in column 2.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"movie.swf", "Movie2.swf", "queued.swf"}));
  EXPECT_EQ(form->lvFlashItemsList().Text(2, 2), "from mov page");  // the comment in "Process"
  EXPECT_TRUE(notices.empty());

  // Nothing found, blanks, cancel: the list stays.
  ASSERT_TRUE(search("nothing-like-it", false));
  ASSERT_TRUE(search("   ", false));
  // No match and blanks each raise one notice. Neither these nor the cancel that follows changes
  // the three listed rows.
  EXPECT_EQ(notices, (std::vector<std::string>{"no record matched.", "no record matched."}));
  ASSERT_TRUE(search("other", false, true));
  EXPECT_EQ(Rows().size(), 3u);

  // Deleting a result works on its item, the tree's view deciding how.
  form->lvFlashItemsList().Select(0);
  // movie.swf was 'D', so deleting its result marks it 'X'.
  form->actions().DeleteFlashItemAction.Execute();
  EXPECT_EQ(Stored("movie.swf").down_state, 'X');
}

TEST_F(Commands, RenameRenamesTheFileInItsFolder) {
  AddItem("movie.swf", 'D', 4, true);
  AddItem("taken.swf", 'D', 4, true);
  AddItem("missing.swf", 'D', 4);
  Open();
  SelectNode("Mtv");
  auto rename = [&](int row, const std::string& name, bool cancel = false) {
    // Exactly one row is selected. The dialog is prefilled with that row's text; Button1 confirms
    // and Button2 cancels.
    form->lvFlashItemsList().ClearSelection();
    form->lvFlashItemsList().Select(row);
    return WithDialog<TRenameForm>(form->actions().RenameItem, [&](TRenameForm& d) {
      EXPECT_EQ(d.Text(), "rename");
      EXPECT_EQ(d.edtName().Text(), form->lvFlashItemsList().Text(row, 0));
      d.edtName().SetText(name);
      (cancel ? d.Button2() : d.Button1()).Click();
    });
  };
  ASSERT_EQ(Rows(), (std::vector<std::string>{"movie.swf", "taken.swf", "missing.swf"}));
  // Renaming changes the stored name and the file on disk, and the row shows the new name.
  ASSERT_TRUE(rename(0, "clip.swf"));
  EXPECT_EQ(Stored("movie.swf").savefilename, "clip.swf");
  EXPECT_TRUE(fs::exists(Folder("Mtv") + "clip.swf"));
  EXPECT_FALSE(fs::exists(Folder("Mtv") + "movie.swf"));
  EXPECT_EQ(Rows()[0], "clip.swf");

  // Onto an existing name, cancelled, empty: nothing changes.
  ASSERT_TRUE(rename(0, "taken.swf"));
  // Renaming onto taken.swf fails with a notice, and taken.swf keeps its content. The cancelled
  // and empty renames change nothing either.
  EXPECT_EQ(notices, (std::vector<std::string>{"An error occured when renaming the flash file"}));
  ASSERT_TRUE(rename(0, "x.swf", true));
  ASSERT_TRUE(rename(0, ""));
  EXPECT_EQ(Stored("movie.swf").savefilename, "clip.swf");
  EXPECT_EQ(testsupport::ReadFileBytes(Folder("Mtv") + "taken.swf"), "FWS movie taken.swf");

  // A name leaving the folder is refused.
  ASSERT_TRUE(rename(0, "..\\clip.swf"));
  // A name climbing out of the folder shows one message, and the file keeps its name.
  EXPECT_EQ(dialogs.shown.size(), 1u);
  EXPECT_TRUE(fs::exists(Folder("Mtv") + "clip.swf"));

  // A missing file is reported after the name was asked; without extension is fine.
  notices.clear();
  // The missing file is reported only after a name was typed. A name without an extension is
  // accepted.
  ASSERT_TRUE(rename(2, "whatever"));
  EXPECT_EQ(notices, (std::vector<std::string>{"The source file \"" + Folder("Mtv") + "missing.swf\" is not exists."}));
  ASSERT_TRUE(rename(1, "noextension"));
  EXPECT_TRUE(fs::exists(Folder("Mtv") + "noextension"));
}

// ---- Restart ------------------------------------------------------------------------------

TEST_F(Commands, ChangesSurviveARestartOfTheProgram) {
  AddItem("kept.swf", 'D', 4, true);
  AddItem("gone.swf", 'D', 4, true);
  AddItem("moved.swf", 'D', 4, true);
  Open();
  SelectNode("Downloaded");
  ASSERT_TRUE(WithDialog<TCategoryManage>(form->actions().AddCategoryAction, [&](TCategoryManage& d) {
    d.edtcatname().SetText("Shelf");
    d.btnOk().Click();
  }));
  SelectNode("Mtv");
  form->lvFlashItemsList().ClearSelection();
  // Row 2 (moved.swf) is dropped on Shelf; row 1 (gone.swf) is then deleted; row 0 (kept.swf) is
  // renamed.
  form->lvFlashItemsList().Select(2);
  ASSERT_TRUE(DropOn("Shelf"));
  form->lvFlashItemsList().ClearSelection();
  form->lvFlashItemsList().Select(1);
  form->actions().DeleteFlashItemAction.Execute();
  form->lvFlashItemsList().Select(0);
  ASSERT_TRUE(WithDialog<TRenameForm>(form->actions().RenameItem, [&](TRenameForm& d) {
    d.edtName().SetText("renamed.swf");
    d.Button1().Click();
  }));

  // The program ends and starts again on the same catalogue file.
  form.reset();
  RestartCatalogue();
  Open();

  ASSERT_TRUE(Node("Shelf"));
  EXPECT_EQ(Node("Shelf").Parent().Text(), "Downloaded");
  SelectNode("Shelf");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"moved.swf"}));
  SelectNode("Mtv");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"renamed.swf"}));
  SelectNode("Deleted");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"gone.swf"}));
}

// ---- Status bar ---------------------------------------------------------------------------

TEST_F(Commands, StatusBarSaysTheQueueIsIdleOnceTheDownloadsEnd) {
  testsupport::HttpServer server;
  // The page is served whole, so the queued 'N' item completes once the form is open.
  server.Serve("/small.swf", testsupport::HttpReply::Page("FWS small movie", "application/x-shockwave-flash"));
  auto item = FlashItemDelegate->NewFlashItem();
  item->url = server.Url("/small.swf");
  item->down_state = 'N';
  item->category_id = 2;
  item->savepath = Folder("Downloaded");
  item->savefilename = "small.swf";
  FlashItemDelegate->AddFlashItem(*item);
  Open();
  // The test waits for the item to be 'D' and for the first status panel to report the idle queue,
  // printing that panel's text on failure.
  EXPECT_TRUE(testsupport::PumpUntil([&] {
    return FlashItemDelegate->GetFlashItem(item->id)->down_state == 'D' &&
           form->StatusBar1().PanelText(0) == "No download running.";
  })) << form->StatusBar1().PanelText(0);
}

}  // namespace
