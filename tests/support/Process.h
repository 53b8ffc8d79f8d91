// Starting a helper program of the test suite as a second process.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The folder of the running test program, with a trailing separator.
std::string ExecutableDir();

class ChildProcess {
 public:
  // Starts `program` (a path) with `arguments`; raises if it cannot start.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  int Wait();  // the exit code

 private:
  long long handle_ = 0;  // pid or process handle
  bool waited_ = false;
  int exitCode_ = -1;
};

// The name of a helper program beside the test program.
std::string HelperProgram(const std::string& name);

}  // namespace testsupport
