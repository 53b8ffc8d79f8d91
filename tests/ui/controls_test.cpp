/*
 * Exercises the toolkit's tree, list, info grid, menu, tool bar, tree combo and track bar on one
 * form built from a design table. Before each test, SetUp creates a fresh form and then every
 * control in kTable. Each test reaches its control by table name through Get<T>, which also fixes
 * the control's type. The tests drive the controls both by calls in code and by system messages,
 * and check that selection, drop, close-up and click events come through the same handlers either
 * way.
 */
#include <gtest/gtest.h>

#include "ui/Toolkit.h"

namespace {

using namespace ui;

// Each row gives name, kind, left, top, width and height, then optional caption, style flags,
// parent name and alignment. Rows without a parent sit directly on the form; the tool bar's zero
// width is left to its Top alignment.
const ControlDesign kTable[] = {
    {"tbMain", Kind::ToolBar, 0, 0, 0, 42, "", 0, "", Align::Top},
    {"tvwclass", Kind::TreeView, 0, 50, 170, 200, "", kReadOnly | kShowSelAlways},
    {"lvFlashItemsList", Kind::ListView, 180, 50, 300, 200, "", kRowSelect | kMultiSelect | kDragSource},
    {"lvItemInfo", Kind::InfoGrid, 180, 260, 300, 100},
    {"cbCategory", Kind::TreeCombo, 10, 260, 160, 21},
    {"trkb", Kind::TrackBar, 10, 300, 160, 23},
};

class ControlsTest : public ::testing::Test {
 protected:
  // Create must run before CreateControls, because the table's controls are made as child windows
  // of the form.
  void SetUp() override {
    form.Create({.className = "TUiControlsForm", .caption = "Controls", .width = 520, .height = 420});
    form.CreateControls(kTable);
  }
  Form form;
};

TEST_F(ControlsTest, TreeNodesSelectionAndSearch) {
  auto& tree = form.Get<TreeView>("tvwclass");
  std::vector<intptr_t> selected;
  tree.onSelChanged = [&](TreeNode node) { selected.push_back(node.Data()); };
  // Add takes the parent (an empty node makes a root), the text, a data value and an image index;
  // onSelChanged and Find read the data values back.
  TreeNode root = tree.Add({}, "Reelkeep", 0, 0);
  TreeNode downloading = tree.Add(root, "Downloading", 1, 1);
  TreeNode downloaded = tree.Add(root, "Downloaded", 2, 2);
  tree.Add(downloaded, "Mtv", 7, 4);
  tree.Add(root, "Deleted", 3, 3);
  ASSERT_EQ(tree.Count(), 5);
  std::vector<std::string> order;
  // Nodes walks depth first, so Mtv, a child of Downloaded, comes before Downloaded's later
  // sibling Deleted.
  for (TreeNode node : tree.Nodes()) order.push_back(node.Text());
  EXPECT_EQ(order, (std::vector<std::string>{"Reelkeep", "Downloading", "Downloaded", "Mtv", "Deleted"}));
  EXPECT_EQ(tree.Find([](TreeNode n) { return n.Data() == 7; }).Text(), "Mtv");
  // Level counts from zero at a root: the root is 0, Downloaded 1, Mtv 2.
  EXPECT_EQ(tree.Find([](TreeNode n) { return n.Data() == 7; }).Level(), 2);
  // Mtv was added with image index 4, which FirstChild reads back.
  EXPECT_EQ(downloaded.FirstChild().ImageIndex(), 4);

  tree.Select(downloading);
  // The system's own selection message goes the same way.
  tree.Send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(downloaded.Item()));
  // Select in code fires onSelChanged just as the message does: data 1 from Downloading, then 2
  // from Downloaded.
  EXPECT_EQ(selected, (std::vector<intptr_t>{1, 2}));
  EXPECT_TRUE(tree.Selected() == downloaded);

  // Only the children go, so the count drops from 5 to 4 while Downloaded itself stays.
  tree.DeleteChildren(downloaded);
  EXPECT_FALSE(downloaded.HasChildren());
  EXPECT_EQ(tree.Count(), 4);
}

TEST_F(ControlsTest, ListRowsSelectionAndDropOntoTree) {
  auto& list = form.Get<ListView>("lvFlashItemsList");
  list.AddColumn("  Filename", 150);
  list.AddColumn("Category", 100);
  list.AddColumn("Source Url", 200);
  EXPECT_EQ(list.ColumnCount(), 3);
  for (int i = 0; i < 3; ++i) {
    // AddItem returns the new row's index and takes the caption, image index and data, so row i
    // holds image i and data 100 + i; row 2, for example, holds 102.
    int row = list.AddItem("movie" + std::to_string(i) + ".swf", i, 100 + i);
    // Column 0 is the item's own caption, so column 2 is the third column, Source Url.
    list.SetText(row, 2, "http://h/movie" + std::to_string(i) + ".swf");
  }
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Text(1), "movie1.swf");
  EXPECT_EQ(list.Text(2, 2), "http://h/movie2.swf");
  EXPECT_EQ(list.Data(2), 102);
  EXPECT_EQ(list.ImageIndex(1), 1);
  // FindData returns the row whose data matches: 101 belongs to row 1.
  EXPECT_EQ(list.FindData(101), 1);

  std::vector<std::pair<int, bool>> events;
  list.onSelectItem = [&](int row, bool on) { events.push_back({row, on}); };
  list.Select(2);
  list.Select(0);
  // With kMultiSelect, selecting row 0 keeps row 2 selected, and SelectedRows lists rows in row
  // order, not in the order they were picked.
  EXPECT_EQ(list.SelectedRows(), (std::vector<int>{0, 2}));
  EXPECT_EQ(list.Selected(), 0) << "the topmost selected row";
  // Passing false clears just this row and reports it through onSelectItem with on set to false.
  list.Select(2, false);
  EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{2, true}, {0, true}, {2, false}}));

  auto& tree = form.Get<TreeView>("tvwclass");
  tree.Add({}, "Downloaded", 2);
  Control* droppedFrom = nullptr;
  // onDragOver decides whether a drop is accepted, and DropOnto returns that answer. Here only the
  // list is accepted as a source, and onDragDrop runs only after acceptance.
  tree.onDragOver = [&](Control& source, int, int) { return &source == &list; };
  tree.onDragDrop = [&](Control& source, int, int) { droppedFrom = &source; };
  EXPECT_TRUE(Control::DropOnto(list, tree, 5, 5));
  EXPECT_EQ(droppedFrom, &list);
  EXPECT_FALSE(Control::DropOnto(tree, tree, 5, 5)) << "refused by onDragOver";

  // Clear leaves no rows and no selection, and Selected answers -1 for no selection.
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Selected(), -1);
}

TEST_F(ControlsTest, InfoGridShowsNamesAndValues) {
  auto& grid = form.Get<InfoGrid>("lvItemInfo");
  grid.SetColumns("Items", 100, "Values", 260);
  grid.AddRow("Source URL", "http://h/a.swf");
  grid.AddRow("Save as", "a.swf");
  // Value looks a row up by its name column; a name with no row, such as Comment, gives an empty
  // string.
  EXPECT_EQ(grid.Value("Save as"), "a.swf");
  EXPECT_EQ(grid.Value("Comment"), "");
  EXPECT_TRUE(grid.Style() & LVS_NOCOLUMNHEADER);
}

TEST_F(ControlsTest, ActionChangesReachMenuAndToolBar) {
  // The menu entry and the tool button made from this action both follow its later changes to
  // enabled state, checked state, caption and visibility.
  Action add("Add Task from a URL", "Add a task");
  int runs = 0;
  add.onExecute = [&] { ++runs; };
  MainMenu menu;
  MenuItem& task = menu.Add("Task ");
  MenuItem& entry = task.Add(add);
  task.AddSeparator();
  // The second argument is the item's name, which menu.Find looks up.
  MenuItem& exitItem = task.Add("&Exit", "Exit1");
  form.SetMenu(&menu);
  auto& bar = form.Get<ToolBar>("tbMain");
  ImageList pictures(32, 32);
  // The brush is created and deleted inside the painter, so each drawing frees its own GDI object.
  pictures.AddDrawn([](HDC dc, const RECT& box) {
    HBRUSH brush = CreateSolidBrush(RGB(40, 120, 200));
    RECT inner{box.left + 4, box.top + 4, box.right - 4, box.bottom - 4};
    FillRect(dc, &inner, brush);
    DeleteObject(brush);
  });
  EXPECT_EQ(pictures.Count(), 1);
  bar.SetImageList(&pictures);
  bar.SetButtonSize(50, 38);
  PopupMenu dropDown;
  dropDown.Add(add);
  // The button shows image 0, takes the action's hint and carries the drop-down menu.
  ToolButton& button = bar.AddButton(add, 0, &dropDown);
  EXPECT_EQ(button.Hint(), "Add a task");
  EXPECT_EQ(menu.Find("Exit1"), &exitItem);

  HMENU sub = task.SubMenu();
  auto menuState = [&](UINT id) { return GetMenuState(sub, id, MF_BYCOMMAND); };
  add.SetEnabled(false);
  // GetMenuState reads the real submenu, showing that a single SetEnabled reaches both the menu
  // handle and the button.
  EXPECT_TRUE(menuState(entry.CommandId()) & MF_GRAYED);
  EXPECT_FALSE(button.Enabled());
  add.SetEnabled(true);
  add.SetChecked(true);
  EXPECT_FALSE(menuState(entry.CommandId()) & MF_GRAYED);
  EXPECT_TRUE(menuState(entry.CommandId()) & MF_CHECKED);
  EXPECT_TRUE(button.Enabled());
  EXPECT_TRUE(button.Checked());
  add.SetCaption("Add a task...");
  char text[64] = "";
  GetMenuStringA(sub, entry.CommandId(), text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Add a task...");

  // A menu command and a tool-bar click both run the action.
  form.Send(WM_COMMAND, MAKEWPARAM(entry.CommandId(), 0), 0);
  // A tool-bar click arrives as BN_CLICKED with the bar's window in lParam, and the form routes it
  // to the button's action.
  form.Send(WM_COMMAND, MAKEWPARAM(button.CommandId(), BN_CLICKED), reinterpret_cast<LPARAM>(bar.hwnd()));
  EXPECT_EQ(runs, 2);
  add.SetEnabled(false);
  // Click goes through the action, which refuses to run while disabled, so runs stays at 2.
  entry.Click();
  EXPECT_EQ(runs, 2) << "a disabled action does not run";

  // Hiding takes the entry out of the submenu, leaving the separator and Exit; showing it again
  // puts it back at position 0.
  add.SetVisible(false);
  EXPECT_EQ(GetMenuItemCount(sub), 2);
  add.SetVisible(true);
  EXPECT_EQ(GetMenuItemCount(sub), 3);
  EXPECT_EQ(GetMenuItemID(sub, 0), entry.CommandId()) << "back in its place";

  // The XP look switches every menu to owner drawing and back.
  SetXpMenus(true);
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  GetMenuItemInfoA(sub, entry.CommandId(), FALSE, &info);
  EXPECT_TRUE(info.fType & MFT_OWNERDRAW);
  SetXpMenus(false);
  GetMenuItemInfoA(sub, entry.CommandId(), FALSE, &info);
  EXPECT_FALSE(info.fType & MFT_OWNERDRAW);
  // The menu is a local that goes away before the fixture's form, so the form is detached from it
  // here.
  form.SetMenu(nullptr);
}

TEST_F(ControlsTest, TreeComboShowsChosenNode) {
  auto& combo = form.Get<TreeComboBox>("cbCategory");
  TreeNode downloaded = combo.Tree().Add({}, "Downloaded", 2, 0);
  TreeNode fun = combo.Tree().Add(downloaded, "Fun", 9, 4);
  combo.Tree().FullExpand();
  combo.Tree().Select(downloaded);
  // SetShownText sets only the combo's text, independently of which tree node is selected.
  combo.SetShownText("Downloaded");
  intptr_t chosen = 0;
  int closed = 0;
  combo.onChange = [&](TreeNode node) { chosen = node.Data(); };
  combo.onCloseUp = [&] { ++closed; };
  form.Show();
  combo.DropDown();
  EXPECT_TRUE(combo.Dropped());
  combo.Tree().Select(fun);
  // Enter in the dropped tree commits the choice: the list closes, onChange gets Fun's data 9,
  // onCloseUp runs once, and the shown text becomes Fun.
  combo.Tree().Send(WM_KEYDOWN, VK_RETURN);
  EXPECT_FALSE(combo.Dropped());
  EXPECT_EQ(chosen, 9);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(combo.ShownText(), "Fun");
  EXPECT_EQ(combo.Selected().Data(), 9);
}

TEST_F(ControlsTest, TrackBarRangeAndUserMove) {
  auto& slider = form.Get<TrackBar>("trkb");
  // The default range ends at 100.
  EXPECT_EQ(slider.Max(), 100);
  int changes = 0, clicks = 0;
  slider.onChange = [&] { ++changes; };
  slider.onClick = [&] { ++clicks; };
  slider.SetPosition(41);
  EXPECT_EQ(slider.Position(), 41);
  EXPECT_EQ(changes, 0) << "setting in code raises no event";
  // One arrow press moves the thumb one step, from 41 to 42. onChange may fire more than once for
  // a single press, hence EXPECT_GE, while onClick counts exactly one user move.
  slider.Send(WM_KEYDOWN, VK_RIGHT);
  slider.Send(WM_KEYUP, VK_RIGHT);
  EXPECT_EQ(slider.Position(), 42);
  EXPECT_GE(changes, 1);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
