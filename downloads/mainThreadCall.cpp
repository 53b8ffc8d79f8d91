#include "downloads/mainThreadCall.h"

#include <exception>
#include <stdexcept>

namespace {

constexpr UINT kRunMessage = WM_APP + 0x44;
constexpr const char* kWindowClass = "ReelkeepMainThreadCall";

struct Work {
  const std::function<void()>* run;
  std::exception_ptr error;
};

}  // namespace

TMainThreadCaller::TMainThreadCaller() : threadId_(GetCurrentThreadId()) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kWindowClass;
  RegisterClassA(&windowClass);  // fails harmlessly when registered already
  window_ = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance,
                            nullptr);
  if (!window_.load()) throw std::runtime_error("CreateWindowExA failed for the main-thread caller");
}

TMainThreadCaller::~TMainThreadCaller() {
  if (GetCurrentThreadId() == threadId_) Close();
}

void TMainThreadCaller::Close() {
  if (HWND window = window_.exchange(nullptr)) DestroyWindow(window);
}

bool TMainThreadCaller::Call(const std::function<void()>& work) const {
  if (GetCurrentThreadId() == threadId_) {
    if (!window_.load()) return false;
    work();
    return true;
  }
  Work sent{&work, nullptr};
  HWND window = window_.load();
  if (!window || !SendMessageA(window, kRunMessage, 0, reinterpret_cast<LPARAM>(&sent))) return false;
  if (sent.error) std::rethrow_exception(sent.error);
  return true;
}

LRESULT CALLBACK TMainThreadCaller::WindowProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != kRunMessage) return DefWindowProcA(window, msg, wp, lp);
  Work* work = reinterpret_cast<Work*>(lp);
  try {
    (*work->run)();
  } catch (...) {
    work->error = std::current_exception();
  }
  return 1;
}

void PumpSentMessages(DWORD milliseconds) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_SENDMESSAGE);
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}
