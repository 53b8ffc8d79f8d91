#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "ui/Toolkit.h"

namespace {

using namespace ui;

struct FunnelRecorder {
  FunnelRecorder() {
    App().onException = [this](const ExceptionInfo& info) { seen.push_back(info); };
  }
  ~FunnelRecorder() { App().onException = nullptr; }
  std::vector<ExceptionInfo> seen;
};

TEST(Application, ExceptionInHandlerReachesFunnelAndLoopGoesOn) {
  FunnelRecorder funnel;
  Form form;
  form.Create({.className = "TUiFunnelForm", .caption = ""});
  const ControlSpec row{"btnThrow", Kind::Button, 10, 10, 80, 25, "Throw"};
  auto& button = static_cast<Button&>(form.Add(row));
  int clicks = 0;
  button.onClick = [&] {
    ++clicks;
    throw std::runtime_error("handler failed");
  };
  button.Post(BM_CLICK);
  button.Post(BM_CLICK);
  App().ProcessMessages();
  EXPECT_EQ(clicks, 2) << "the loop kept running after the first exception";
  ASSERT_EQ(funnel.seen.size(), 2u);
  EXPECT_EQ(funnel.seen[0].className, "std::runtime_error");
  EXPECT_EQ(funnel.seen[0].message, "handler failed");

  // A throwing funnel handler is swallowed too.
  App().onException = [](const ExceptionInfo&) { throw 42; };
  button.Post(BM_CLICK);
  App().ProcessMessages();
  EXPECT_EQ(clicks, 3);
}

TEST(Application, TimerTicksRunInsideFunnel) {
  FunnelRecorder funnel;
  Timer timer(1000);
  int ticks = 0;
  timer.onTimer = [&] {
    if (++ticks == 2) throw std::logic_error("tick");
  };
  timer.Tick();
  timer.Tick();
  timer.Tick();
  EXPECT_EQ(ticks, 3);
  ASSERT_EQ(funnel.seen.size(), 1u);
  EXPECT_EQ(funnel.seen[0].className, "std::logic_error");

  // A real window timer reaches the same handler through the loop.
  timer.SetInterval(10);
  timer.SetEnabled(true);
  for (int i = 0; i < 200 && ticks < 5; ++i) {
    Sleep(5);
    App().ProcessMessages();
  }
  timer.SetEnabled(false);
  EXPECT_GE(ticks, 5);
}

TEST(Application, MinimiseHidesMainFormAndRestoreBringsItBack) {
  Form form;
  form.Create({.className = "TUiMainForm", .caption = "Main", .appWindow = true});
  App().SetMainForm(&form);
  int minimised = 0, restored = 0;
  App().onMinimize = [&] { ++minimised; };
  App().onRestore = [&] { ++restored; };
  form.Show();
  App().Minimize();
  EXPECT_TRUE(App().Minimized());
  EXPECT_FALSE(form.Visible()) << "no task-bar button while minimised";
  form.Send(WM_SYSCOMMAND, SC_RESTORE);
  EXPECT_FALSE(App().Minimized());
  EXPECT_TRUE(form.Visible());
  EXPECT_FALSE(IsIconic(form.hwnd()));
  form.Send(WM_SYSCOMMAND, SC_MINIMIZE);
  EXPECT_FALSE(form.Visible());
  App().Restore();
  EXPECT_EQ(minimised, 2);
  EXPECT_EQ(restored, 2);
  App().onMinimize = nullptr;
  App().onRestore = nullptr;
  App().SetMainForm(nullptr);
}

TEST(NoticePopup, NoticesStackNearTheTaskBarWithoutFocus) {
  Form front;
  front.Create({.className = "TUiFrontForm", .caption = ""});
  front.Show();
  SetForegroundWindow(front.hwnd());
  NoticePopup notices;
  notices.Show("Information (Reelkeep)", "first");
  notices.Show("Information (Reelkeep)", std::string(600, 'x') + " long text that has to scroll");
  auto live = notices.Live();
  ASSERT_EQ(live.size(), 2u);
  RECT a{}, b{};
  GetWindowRect(live[0], &a);
  GetWindowRect(live[1], &b);
  EXPECT_EQ(a.right - a.left, 300);
  EXPECT_EQ(a.bottom - a.top, 80);
  EXPECT_LT(b.top, a.top) << "the second stacks above the first";
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_LE(a.bottom, work.bottom);
  EXPECT_GE(a.bottom, work.bottom - 10);
  EXPECT_TRUE(IsWindowVisible(live[0]));
  EXPECT_EQ(GetForegroundWindow(), front.hwnd()) << "a notice takes no focus";

  // When one goes, the next takes the free place at the bottom.
  DestroyWindow(live[0]);
  EXPECT_EQ(notices.Live().size(), 1u);
  notices.Show("t", "third");
  RECT c{};
  GetWindowRect(notices.Live().back(), &c);
  EXPECT_EQ(c.top, a.top);

  notices.timeoutMs = 30;
  notices.Show("t", "short-lived");
  for (int i = 0; i < 100 && notices.Live().size() == 3; ++i) {
    Sleep(5);
    App().ProcessMessages();
  }
  EXPECT_EQ(notices.Live().size(), 2u) << "gone after its time-out";
  notices.CloseAll();
  EXPECT_TRUE(notices.Live().empty());
}

TEST(TrayIcon, AddsIconAndTurnsClicksIntoEvents) {
  TrayIcon tray;
  tray.SetHint("Press F7 to Show/Hide MainForm");
  EXPECT_TRUE(tray.Show());
  int clicks = 0;
  tray.onClick = [&] { ++clicks; };
  tray.Send(WM_APP + 0x51, 1, WM_LBUTTONUP);
  EXPECT_EQ(clicks, 1);
  // A re-created task bar gets the icon again.
  tray.Send(RegisterWindowMessageA("TaskbarCreated"));
  EXPECT_TRUE(tray.Shown());
  tray.Hide();
  EXPECT_FALSE(tray.Shown());
}

// Shows a sample window for a screenshot when UI_SAMPLE_SECONDS is set.
TEST(Sample, ShowsMainWindowLikeForm) {
  const char* seconds = std::getenv("UI_SAMPLE_SECONDS");
  if (!seconds) GTEST_SKIP() << "set UI_SAMPLE_SECONDS to look at it";
  const ControlSpec table[] = {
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
    auto paint = [colour](HDC dc, const RECT& box) {
      HBRUSH brush = CreateSolidBrush(colour);
      HGDIOBJ old = SelectObject(dc, brush);
      Ellipse(dc, box.left + 2, box.top + 2, box.right - 2, box.bottom - 2);
      SelectObject(dc, old);
      DeleteObject(brush);
    };
    pictures.AddDrawn(paint);
    small.AddDrawn(paint);
  }
  auto& bar = form.Get<ToolBar>("tbMain");
  bar.SetImageList(&pictures);
  bar.SetButtonSize(50, 38);
  for (int i = 0; i < 4; ++i) bar.AddButton("button", i, [] {});
  auto& tree = form.Get<TreeView>("tvwclass");
  tree.SetImageList(&small);
  TreeNode root = tree.Add({}, "Reelkeep", 0, 0);
  tree.Add(root, "Downloading", 1, 1);
  TreeNode done = tree.Add(root, "Downloaded", 2, 2);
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
  notices.Show("Information (Reelkeep)", "second notice");
  DWORD end = GetTickCount() + 1000 * std::atoi(seconds);
  while (GetTickCount() < end) {
    App().ProcessMessages();
    Sleep(20);
  }
}

}  // namespace
