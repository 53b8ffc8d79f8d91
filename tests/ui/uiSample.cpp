// A sample window built from the toolkit's parts, laid out like the main
// window, for looking at the toolkit on screen or taking a screenshot:
//   scripts/wine-session wineprefix wine build/win/tests/ui/ui_sample.exe [SECONDS]
// (SECONDS: how long it stays; 0 or none: until it is closed).
#include <windows.h>

#include <cstdlib>

#include "ui/Toolkit.h"

using namespace ui;

int main(int argc, char** argv) {
  // atoi gives 0 for a missing or non-numeric argument, which means the window stays until it is
  // closed.
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 0;
  // Aligned controls take their room in table order, so the tool bar and status bar come first,
  // then the left page list and its splitter. The right panel then fills the rest and stacks its
  // own list, splitter, grid, splitter and preview the same way.
  const ControlDesign table[] = {
      {"tbMain", Kind::ToolBar, 0, 0, 0, 44, "", 0, "", Align::Top},
      {"sbStatus", Kind::StatusBar, 0, 0, 0, 20, "", 0, "", Align::Bottom},
      {"PageList", Kind::PageList, 0, 0, 177, 0, "", 0, "", Align::Left},
      {"pgCategory", Kind::Page, 0, 0, 0, 0, "Customized Category", 0, "PageList"},
      {"tvwclass", Kind::TreeView, 0, 0, 0, 0, "", kReadOnly | kShowSelAlways, "pgCategory", Align::Client},
      {"splLeft", Kind::Splitter, 0, 0, 4, 0, "", 0, "", Align::Left},
      {"pnlRight", Kind::Panel, 0, 0, 0, 0, "", kBevelNone, "", Align::Client},
      {"lvFlashItemsList", Kind::ListView, 0, 0, 0, 193, "", kRowSelect | kMultiSelect, "pnlRight", Align::Top},
      {"splTop", Kind::Splitter, 0, 0, 0, 4, "", 0, "pnlRight", Align::Top},
      {"lvItemInfo", Kind::InfoGrid, 0, 0, 369, 0, "", 0, "pnlRight", Align::Left},
      {"splInfo", Kind::Splitter, 0, 0, 4, 0, "", 0, "pnlRight", Align::Left},
      {"pnlPreview", Kind::Panel, 0, 0, 0, 0, "Preview", kBevelLowered, "pnlRight", Align::Client},
  };
  Form form;
  form.Create({.className = "TUiSample", .caption = "Reelkeep", .width = 763, .height = 521, .appWindow = true});
  form.CreateControls(table);
  MainMenu menu;
  MenuItem& task = menu.Add("Task ");
  task.Add("Add Task from a URL");
  menu.Add("Edit ");
  menu.Add("Tools ");
  menu.Add("Help ");
  form.SetMenu(&menu);
  ImageList pictures(32, 32), small(16, 16);
  COLORREF colours[] = {RGB(46, 125, 50), RGB(21, 101, 192), RGB(230, 81, 0), RGB(198, 40, 40)};
  for (COLORREF colour : colours) {
    // The colour is captured by value, so each painter keeps its own colour after the loop moves
    // on.
    auto paint = [colour](HDC dc, const RECT& box) {
      HBRUSH brush = CreateSolidBrush(colour);
      HGDIOBJ old = SelectObject(dc, brush);
      Ellipse(dc, box.left + 2, box.top + 2, box.right - 2, box.bottom - 2);
      SelectObject(dc, old);
      DeleteObject(brush);
    };
    pictures.AddDrawn(paint);
    // The same painter goes into both lists, so index i shows the same circle at 32 and at 16
    // pixels.
    small.AddDrawn(paint);
  }
  auto& bar = form.Get<ToolBar>("tbMain");
  bar.SetImageList(&pictures);
  bar.SetButtonSize(50, 38);
  // Four buttons with images 0 to 3 and empty click handlers.
  for (int i = 0; i < 4; ++i) bar.AddButton("button", i, [] {});
  auto& tree = form.Get<TreeView>("tvwclass");
  tree.SetImageList(&small);
  TreeNode root = tree.Add({}, "Reelkeep", 0, 0);
  tree.Add(root, "Downloading", 1, 1);
  TreeNode done = tree.Add(root, "Downloaded", 2, 2);
  // Each of the three children of Downloaded gets data 4 and image 3.
  for (const char* name : {"Mtv", "Game", "Fun"}) tree.Add(done, name, 4, 3);
  tree.Add(root, "Deleted", 3, 3);
  tree.FullExpand();
  auto& list = form.Get<ListView>("lvFlashItemsList");
  list.SetImageList(&small);
  list.AddColumn("  Filename", 150);
  list.AddColumn("Category", 100);
  list.AddColumn("Process", 355);
  list.AddColumn("Source Url", 200);
  int row = list.AddItem("movie.swf", 1, 1);
  // Column 3 is the fourth one, Source Url.
  list.SetText(row, 3, "http://example.org/movie.swf");
  auto& grid = form.Get<InfoGrid>("lvItemInfo");
  grid.SetColumns("Items", 100, "Values", 260);
  grid.AddRow("Source URL", "http://example.org/movie.swf");
  grid.AddRow("Save as", "movie.swf");
  auto& status = form.Get<StatusBar>("sbStatus");
  status.SetPanels({378, 50});
  status.SetPanelText(0, "Ready");
  form.Show();
  NoticePopup notices;
  notices.Show("Information (Reelkeep)", "c:\\movies\\movie.swf save complete!");
  // A second notice while the first is still up, to see how the popup handles both.
  notices.Show("Information (Reelkeep)", "second notice");
  // Ends after the given seconds, or when the window is closed.
  const DWORD end = GetTickCount() + 1000 * static_cast<DWORD>(seconds);
  // The loop also stops once the window is hidden or destroyed, so closing it ends the program.
  // The Sleep keeps the polling from spinning the processor.
  while (IsWindow(form.hwnd()) && IsWindowVisible(form.hwnd()) && (seconds == 0 || GetTickCount() < end)) {
    App().ProcessMessages();
    Sleep(20);
  }
  return 0;
}

