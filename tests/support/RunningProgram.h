// One of our programs (reelkeep.exe, reelview.exe) started as its own
// process: the launcher for every test of a program under test.
// Leaving scope closes its main window as a user would and ends the process
// only when it does not end by itself.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Process.h"

namespace testsupport {

class RunningProgram {
 public:
  // `program` is a path (HelperProgram names one beside the test program);
  // `mainClass` is the class of its main window.
  RunningProgram(const std::string& program, const std::vector<std::string>& arguments, std::string mainClass);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Its top-level window of the main class; nullptr while there is none.
  HWND MainWindow() const;
  // Its main window once it exists, or nullptr after `timeout`.
  HWND WaitMainWindow(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  // The exit code when it ends within `timeout`; nothing while it runs on.
  std::optional<int> ExitWithin(std::chrono::milliseconds timeout) { return process_.ExitWithin(timeout); }

 private:
  ChildProcess process_;
  std::string mainClass_;
};

}  // namespace testsupport
