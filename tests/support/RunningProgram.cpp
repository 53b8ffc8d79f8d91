/*
 * Starts a program as a ChildProcess and finds its main window by owning process id and window
 * class. The destructor posts WM_CLOSE to that window if one exists, then waits up to 10 s; after
 * that, ChildProcess ends the process.
 */
#include "tests/support/RunningProgram.h"

#include "tests/support/PumpUntil.h"

namespace testsupport {

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                               std::string mainClass)
    : process_(program, arguments), mainClass_(std::move(mainClass)) {}

RunningProgram::~RunningProgram() {
  if (HWND main = MainWindow()) PostMessageA(main, WM_CLOSE, 0, 0);
  process_.Wait(std::chrono::seconds(10));
}

HWND RunningProgram::MainWindow() const {
  struct Search {
    DWORD pid;
    const std::string& cls;
    HWND found;
  } search{process_.Id(), mainClass_, nullptr};
  // EnumWindows passes the Search record through LPARAM; the callback returns FALSE to stop at the
  // first match.
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        // Class names longer than 63 characters are cut short, so they cannot match.
        char name[64] = "";
        GetClassNameA(hwnd, name, sizeof name);
        if (pid == s->pid && s->cls == name) s->found = hwnd;
        return s->found == nullptr;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND RunningProgram::WaitMainWindow(std::chrono::milliseconds timeout) const {
  HWND main = nullptr;
  // PumpUntil keeps the test thread's messages handled while polling; on timeout main stays
  // nullptr.
  PumpUntil([&] { return (main = MainWindow()) != nullptr; }, timeout);
  return main;
}

}  // namespace testsupport
