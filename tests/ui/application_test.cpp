/*
 * Checks the ui toolkit's application-level behaviour. Exceptions thrown from click and timer
 * handlers are passed to App().onException, and the message loop keeps running. Minimising hides
 * the main form and restoring shows it again. Notice popups stack near the bottom of the work area
 * without taking focus and expire after their time-out. A tray icon turns its messages into
 * onClick and stays shown when the task bar is re-created. Hooks set on the shared App() are
 * cleared before a test ends.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "ui/Toolkit.h"

namespace {

using namespace ui;

// Collects every ExceptionInfo that reaches App().onException, and clears the hook on destruction
// so the shared App() never calls into a destroyed recorder.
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
  const ControlDesign row{"btnThrow", Kind::Button, 10, 10, 80, 25, "Throw"};
  auto& button = static_cast<Button&>(form.Add(row));
  int clicks = 0;
  button.onClick = [&] {
    ++clicks;
    throw std::runtime_error("handler failed");
  };
  // Both clicks are queued before the loop runs, so a second click being handled proves the loop
  // went on after the first one threw.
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
  // Direct Tick calls also go through the funnel: the second tick throws, the third still runs,
  // and only one exception is recorded.
  timer.Tick();
  timer.Tick();
  timer.Tick();
  EXPECT_EQ(ticks, 3);
  ASSERT_EQ(funnel.seen.size(), 1u);
  EXPECT_EQ(funnel.seen[0].className, "std::logic_error");

  // A real window timer reaches the same handler through the loop.
  timer.SetInterval(10);
  timer.SetEnabled(true);
  // Waits at most 200 rounds of 5 ms for the window timer to bring ticks up to 5.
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
  // Minimising happens twice, once through App().Minimize and once through SC_MINIMIZE, and
  // restoring twice, through SC_RESTORE and App().Restore. That is why each counter ends at 2.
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
  // Each notice is 300 by 80 pixels, even with the 600-character text. The first sits within 10
  // pixels above the bottom of the work area.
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
  // After the bottom notice is destroyed, the next one shown takes its top position.
  EXPECT_EQ(c.top, a.top);

  // A 30 ms time-out, waited for in at most 100 rounds of 5 ms.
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
  // A WM_LBUTTONUP carried in the last argument of this message produces one onClick call.
  tray.Send(WM_APP + 0x51, 1, WM_LBUTTONUP);
  EXPECT_EQ(clicks, 1);
  // A re-created task bar gets the icon again.
  tray.Send(RegisterWindowMessageA("TaskbarCreated"));
  EXPECT_TRUE(tray.Shown());
  tray.Hide();
  EXPECT_FALSE(tray.Shown());
}

}  // namespace
