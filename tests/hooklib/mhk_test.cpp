// mhk.dll loaded by name as the program loads it, driven by real pointer moves.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "overlay/MapFileUnit.h"
#include "tests/support/PointerInput.h"
#include "tests/support/PumpUntil.h"

namespace {

using testsupport::PlacePointer;
using testsupport::PumpUntil;

UINT NotifyMessage() { return RegisterWindowMessageA("WM_TLNOTIFY"); }

// A top-level window that counts the notifications it receives.
class Target {
 public:
  explicit Target(int left) {
    static const ATOM kClass = [] {
      WNDCLASSA windowClass = {};
      windowClass.lpfnWndProc = Proc;
      windowClass.hInstance = GetModuleHandleA(nullptr);
      windowClass.lpszClassName = "MhkTestTarget";
      return RegisterClassA(&windowClass);
    }();
    EXPECT_NE(kClass, 0);
    hwnd_ = CreateWindowExA(0, "MhkTestTarget", "", WS_POPUP | WS_VISIBLE, left, 0, 300, 300, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Target() { DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }
  int notifications = 0;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == NotifyMessage())
      if (auto* self = reinterpret_cast<Target*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA))) ++self->notifications;
    return DefWindowProcA(hwnd, msg, wp, lp);
  }
  HWND hwnd_ = nullptr;
};

bool BlockHolds(int x, int y) {
  const POINT at = ReadMousePoint();
  return at.x == x && at.y == y;
}

// Lets the messages of `ms` milliseconds arrive and be handled.
void PumpFor(int ms) {
  const DWORD end = GetTickCount() + ms;
  PumpUntil([end] { return GetTickCount() >= end; });
}

class MouseHook : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(THookLibrary::Instance().Load()) << THookLibrary::Instance().Path();
    ASSERT_TRUE(OpenMouseBlock());
  }
  void TearDown() override { THookLibrary::Instance().RemoveHook(); }
};

TEST_F(MouseHook, EachMoveLeavesTheLatestPositionAndANotification) {
  Target target(0);
  ASSERT_TRUE(THookLibrary::Instance().InstallHook(target.hwnd()));
  for (POINT to : {POINT{40, 50}, POINT{120, 130}, POINT{121, 130}}) {
    const int before = target.notifications;
    PlacePointer(to.x, to.y);
    EXPECT_TRUE(PumpUntil([&] { return target.notifications > before && BlockHolds(to.x, to.y); }))
        << to.x << "," << to.y << " block " << ReadMousePoint().x << "," << ReadMousePoint().y;
  }
}

TEST_F(MouseHook, ABusyWindowGetsTheMovesCoalescedAndTheLastOneAfterwards) {
  Target target(0);
  ASSERT_TRUE(THookLibrary::Instance().InstallHook(target.hwnd()));
  PlacePointer(10, 10);
  ASSERT_TRUE(PumpUntil([&] { return BlockHolds(10, 10); }));
  PumpFor(100);

  // Forty moves while this thread takes no messages: the block follows them
  // all, the queue does not. The pointer is over a window of a thread that
  // keeps taking its messages, as a browser's would be.
  std::atomic<bool> done{false}, ready{false};
  std::thread browser([&] {
    HWND cover = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ready = true;
    MSG msg;
    while (!done) {
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      Sleep(2);
    }
    DestroyWindow(cover);
  });
  while (!ready) Sleep(2);
  for (int i = 1; i <= 40; ++i) {
    PlacePointer(10 + i * 5, 20);
    Sleep(5);
  }
  const DWORD deadline = GetTickCount() + 5000;
  while (!BlockHolds(210, 20) && GetTickCount() < deadline) Sleep(5);
  done = true;
  browser.join();
  ASSERT_TRUE(BlockHolds(210, 20));

  // Taking messages again brings what waited plus the notification of the
  // moves made meanwhile: a handful, not forty.
  const int before = target.notifications;
  PumpFor(300);
  EXPECT_GE(target.notifications - before, 1);
  EXPECT_LE(target.notifications - before, 3);
  EXPECT_TRUE(BlockHolds(210, 20));
}

TEST_F(MouseHook, ASecondInstallReplacesTheFirstAndRemoveEndsIt) {
  Target first(0), second(320);
  ASSERT_TRUE(THookLibrary::Instance().InstallHook(first.hwnd()));
  ASSERT_TRUE(THookLibrary::Instance().InstallHook(second.hwnd()));
  PumpFor(50);
  first.notifications = 0;
  PlacePointer(400, 60);
  EXPECT_TRUE(PumpUntil([&] { return second.notifications > 0 && BlockHolds(400, 60); }));
  EXPECT_EQ(first.notifications, 0);

  THookLibrary::Instance().RemoveHook();
  THookLibrary::Instance().RemoveHook();  // without a hook: nothing
  PumpFor(50);
  second.notifications = 0;
  PlacePointer(420, 80);
  PumpFor(300);
  EXPECT_EQ(second.notifications, 0);
  EXPECT_FALSE(BlockHolds(420, 80));
}

TEST_F(MouseHook, NoWindowNoHook) {
  Target target(0);
  const HWND gone = target.hwnd();
  DestroyWindow(gone);
  EXPECT_FALSE(THookLibrary::Instance().InstallHook(gone));
  EXPECT_FALSE(THookLibrary::Instance().InstallHook(nullptr));
}

}  // namespace
