/*
 * Implements the single Application object, which has four parts. First, a hidden tool window
 * whose procedure turns WM_TIMER into toolkit timer ticks and hands every other message to
 * detail::Reflect. Second, a message loop that offers each key press to the root form's shortcuts,
 * then uses Tab to move focus in that form's order, before translating and dispatching it. Third,
 * minimise and restore of the main form, which is hidden entirely while minimised. Fourth, the
 * exception funnel, which turns any exception into a class name and message for onException, or
 * for debug output when no handler is set.
 */
#include "ui/Application.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "common/failureLog.h"
#include "ui/Dialogs.h"
#include "ui/DialogsWin.h"
#include "ui/Form.h"
#include "ui/Internal.h"

namespace ui {

namespace {

// __cxa_demangle returns a malloc'd buffer, or null with a nonzero status; in that case the
// mangled name is kept, and std::free on null does nothing.
std::string Demangle(const char* name) {
  int status = 0;
  char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string out = status == 0 && readable ? readable : name;
  std::free(readable);
  return out;
}

}  // namespace

// Rethrowing recovers the type: a std::exception gives its dynamic type through typeid and its
// what(); anything else, such as a thrown int, gives only a type name and an empty message.
ExceptionInfo DescribeException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return {Demangle(typeid(e).name()), e.what()};
  } catch (...) {
    // Inside catch (...) the ABI still reports the thrown type; when it reports none, the class
    // becomes "unknown".
    std::type_info* type = abi::__cxa_current_exception_type();
    return {type ? Demangle(type->name()) : "unknown", ""};
  }
}

Application& Application::Instance() {
  static Application app;
  return app;
}

HINSTANCE Application::Module() const {
  // The module holding the toolkit: the program, or the DLL it is linked into.
  HMODULE module = nullptr;
  // UNCHANGED_REFCOUNT means the handle needs no FreeLibrary; on failure module stays null.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&Application::Instance), &module);
  return module;
}

void Application::Initialize() {
  // Returns early only while the earlier window still exists; after it is destroyed, a new one is
  // created.
  if (handle_ && IsWindow(handle_)) return;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_TREEVIEW_CLASSES |
                                                     ICC_LISTVIEW_CLASSES | ICC_USEREX_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Application::HiddenProc;
  wc.hInstance = Module();
  wc.lpszClassName = "TApplication";
  // Registered once per process; a later Initialize finds it there.
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    LogLastFailure("RegisterClassExA", "TApplication");
  // A zero-sized popup tool window that is never shown; it exists to own the timers and to receive
  // reflected messages.
  handle_ = CreateWindowExA(WS_EX_TOOLWINDOW, "TApplication", ApplicationTitle().c_str(), WS_POPUP, 0, 0, 0, 0,
                            nullptr, nullptr, Module(), nullptr);
  if (!handle_) LogLastFailure("CreateWindowExA", "TApplication");
}

LRESULT CALLBACK Application::HiddenProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  bool handled = false;
  Instance().Guard([&] {
    if (msg == WM_TIMER) {
      // The timer's id arrives in wParam.
      detail::TickTimer(static_cast<UINT>(wp));
      handled = true;
      return;
    }
    handled = detail::Reflect(msg, wp, lp, result);
  });
  // When a handler throws, handled keeps its earlier value, so the message falls through to
  // DefWindowProcA.
  return handled ? result : DefWindowProcA(hwnd, msg, wp, lp);
}

void Application::SetTitle(const std::string& title) {
  SetApplicationTitle(title);
  if (handle_) SetWindowTextA(handle_, title.c_str());
}

std::string Application::Title() const { return ApplicationTitle(); }

void Application::SetMainForm(Form* form) {
  mainForm_ = form;
  // Clearing the main form also clears the application window.
  SetApplicationWindow(form ? form->hwnd() : nullptr);
}

int Application::Run() {
  Initialize();
  if (mainForm_) {
    if (showMainForm)
      mainForm_->Show();
    else
      minimized_ = true;  // started hidden: Restore shows it
  }
  MSG msg{};
  while (!terminated_) {
    // GetMessageA gives 0 on WM_QUIT and -1 on error; both end the loop.
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      terminated_ = true;
      break;
    }
    HandleMessage(msg);
  }
  // When the loop ended on WM_QUIT this is the code passed to PostQuitMessage, for example 0 from
  // Terminate.
  return static_cast<int>(msg.wParam);
}

bool Application::HandleMessage(MSG& msg) {
  if (msg.message == WM_QUIT) {
    terminated_ = true;
    return false;
  }
  if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
    // Keys are looked up on the root window, so a key pressed in a nested control still reaches
    // its form's shortcuts.
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    Form* form = Form::FromHandle(root);
    bool used = false;
    // A shortcut handler that throws leaves used false, so the key is still dispatched.
    Guard([&] { used = form && form->HandleShortcut(static_cast<UINT>(msg.wParam)); });
    if (used) return true;
    // Ctrl+Tab is left to the control; Shift+Tab asks for the previous stop. With no next stop,
    // Tab is dispatched normally.
    if (msg.wParam == VK_TAB && root && !(GetKeyState(VK_CONTROL) & 0x8000)) {
      // Tab moves between the controls of a form in the order of its layout.
      HWND next = form ? form->NextTabStop(GetFocus(), (GetKeyState(VK_SHIFT) & 0x8000) != 0) : nullptr;
      if (next && form) {
        SetFocus(next);
        return true;
      }
    }
  }
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return true;
}

// Drains the queue without waiting. A WM_QUIT taken here is consumed, so terminated_ is what stops
// Run afterwards.
void Application::ProcessMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      break;
    }
    HandleMessage(msg);
  }
}

void Application::Terminate() {
  terminated_ = true;
  PostQuitMessage(0);
}

void Application::Minimize() {
  if (!mainForm_ || !mainForm_->hwnd()) return;
  minimized_ = true;
  HWND main = mainForm_->hwnd();
  // Minimising before hiding leaves the window iconic, which Restore detects and undoes.
  if (IsWindowVisible(main)) ShowWindow(main, SW_MINIMIZE);
  // Hidden while minimised: no task-bar button; the tray brings it back.
  ShowWindow(main, SW_HIDE);
  if (onMinimize) Guard(onMinimize);
}

void Application::Restore() {
  if (!mainForm_ || !mainForm_->hwnd()) return;
  minimized_ = false;
  HWND main = mainForm_->hwnd();
  // Showing comes first because a window hidden while iconic is still iconic once shown.
  if (!IsWindowVisible(main)) mainForm_->Show();
  if (IsIconic(main)) ShowWindow(main, SW_RESTORE);
  BringToFront();
  if (onRestore) Guard(onRestore);
}

void Application::BringToFront() {
  if (!mainForm_ || !mainForm_->hwnd()) return;
  // GetLastActivePopup returns the main form itself when it owns no active popup, so a modal
  // dialog it owns is the one brought forward.
  HWND target = GetLastActivePopup(mainForm_->hwnd());
  SetForegroundWindow(target ? target : mainForm_->hwnd());
}

void Application::HandleException(std::exception_ptr error) {
  try {
    ExceptionInfo info = DescribeException(error);
    if (onException)
      onException(info);
    else
      OutputDebugStringA(("unhandled exception " + info.className + ": " + info.message + "\n").c_str());
  } catch (...) {
    // The funnel is the last stop: nothing may leave it.
  }
}

}  // namespace ui
