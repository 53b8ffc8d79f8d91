// A command-line tool run as a shell runs it: its exit status and what it
// printed, stdout and stderr together. POSIX: the native tree's tools.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testsupport {

struct ToolRun {
  int status;
  std::string output;
};

inline ToolRun RunTool(const std::string& commandLine) {
  FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
  std::string out;
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) out += buffer;
  const int status = pipe ? pclose(pipe) : -1;
  return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace testsupport
