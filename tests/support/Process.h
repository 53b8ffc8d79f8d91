// Starting a program as a second process: a helper of the test suite or the
// program under test. Every wait has a deadline, and a child still running
// when its object goes is ended, so a failed assertion never hangs a test.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// The folder of the running test program, with a trailing separator.
std::string ExecutableDir();

// The name of a program beside the test program.
std::string HelperProgram(const std::string& name);

class ChildProcess {
 public:
  // The exit code reported for a child that had to be ended.
  static constexpr int kEnded = 99;

  // Starts `program` (a path) with `arguments`; raises if it cannot start.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
#ifdef _WIN32
  // Starts a whole command line as written, for programs with quoting rules
  // of their own (setup wants /D= last and unquoted).
  explicit ChildProcess(std::string commandLine);
#endif
  // Waits up to a few seconds, then ends the child.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The exit code; a child still running after `timeout` is ended (kEnded).
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // The exit code when the child ends within `timeout`; nothing while it runs on.
  std::optional<int> ExitWithin(std::chrono::milliseconds timeout);
  unsigned long Id() const { return id_; }

 private:
  long long handle_ = 0;  // pid or process handle
  unsigned long id_ = 0;
  std::optional<int> exitCode_;
};

}  // namespace testsupport
