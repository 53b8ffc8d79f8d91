// The application object: message loop, title, the hidden window that owns
// the timers, minimise and restore with the task-bar button hidden while
// minimised, and the exception funnel every handler runs inside.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "ui/Window.h"

namespace ui {

class Form;

// What the funnel hands on: the exception's class name and message.
struct ExceptionInfo {
  std::string className;
  std::string message;
};

class Application {
 public:
  static Application& Instance();

  // Common controls, window classes, the hidden application window. Safe to
  // call again; the first use of the toolkit calls it too.
  void Initialize();
  HWND Handle() const { return handle_; }
  HINSTANCE Module() const;

  void SetTitle(const std::string& title);  // also ui::SetApplicationTitle
  std::string Title() const;
  // The program's icon, used by forms and the tray unless they set one.
  void SetIcon(HICON icon) { icon_ = icon; }
  HICON Icon() const { return icon_; }

  // The form whose closing ends the program (none until set); the owner of
  // the other forms and of the message boxes.
  void SetMainForm(Form* form);
  Form* MainForm() const { return mainForm_; }
  // When false, Run does not show the main form (start hidden, "-mini").
  bool showMainForm = true;

  // Runs the message loop until the main form closes or Terminate.
  int Run();
  // Handles every waiting message, then returns.
  void ProcessMessages();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // One message of the loop (dispatch with shortcuts); false on WM_QUIT.
  bool HandleMessage(MSG& msg);

  // Minimise hides the main form's task-bar button; Restore brings it back.
  void Minimize();
  void Restore();
  bool Minimized() const { return minimized_; }
  void BringToFront();
  std::function<void()> onMinimize;
  std::function<void()> onRestore;

  // The exception funnel. Every window procedure, timer and event runs inside
  // Guard; an escaping exception goes to onException (the crash log) and
  // never further. The handler itself must not throw; if it does, that is
  // swallowed.
  std::function<void(const ExceptionInfo&)> onException;
  void HandleException(std::exception_ptr error);
  template <class F>
  void Guard(F&& run) {
    try {
      run();
    } catch (...) {
      HandleException(std::current_exception());
    }
  }

 private:
  Application() = default;
  static LRESULT CALLBACK HiddenProc(HWND, UINT, WPARAM, LPARAM);

  HWND handle_ = nullptr;
  HICON icon_ = nullptr;
  Form* mainForm_ = nullptr;
  bool terminated_ = false;
  bool minimized_ = false;
};

inline Application& App() { return Application::Instance(); }

// Describes an exception as the crash log wants it (demangled class name).
ExceptionInfo DescribeException(std::exception_ptr error);

}  // namespace ui
