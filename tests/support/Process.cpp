#include "tests/support/Process.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace testsupport {

#ifdef _WIN32

std::string ExecutableDir() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string full(path, length);
  return full.substr(0, full.find_last_of("\\/") + 1);
}

std::string HelperProgram(const std::string& name) { return ExecutableDir() + name + ".exe"; }

namespace {
std::string Quote(const std::string& argument) { return "\"" + argument + "\""; }
}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
  std::string commandLine = Quote(program);
  for (const std::string& argument : arguments) commandLine += " " + Quote(argument);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info))
    throw std::runtime_error("cannot start " + program + " (error " + std::to_string(GetLastError()) + ")");
  CloseHandle(info.hThread);
  handle_ = reinterpret_cast<long long>(info.hProcess);
}

int ChildProcess::Wait() {
  if (!waited_) {
    HANDLE process = reinterpret_cast<HANDLE>(handle_);
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    exitCode_ = static_cast<int>(code);
    waited_ = true;
  }
  return exitCode_;
}

#else

std::string ExecutableDir() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0) throw std::runtime_error("cannot find the test program");
  std::string full(path, static_cast<size_t>(length));
  return full.substr(0, full.find_last_of('/') + 1);
}

std::string HelperProgram(const std::string& name) { return ExecutableDir() + name; }

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::string programCopy = program;
  std::vector<std::string> copies = arguments;
  argv.push_back(programCopy.data());
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + program);
  handle_ = pid;
}

int ChildProcess::Wait() {
  if (!waited_) {
    int status = 0;
    waitpid(static_cast<pid_t>(handle_), &status, 0);
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    waited_ = true;
  }
  return exitCode_;
}

#endif

ChildProcess::~ChildProcess() { Wait(); }

}  // namespace testsupport
