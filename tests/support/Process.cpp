/*
 * Starts a child process and waits for it with deadlines, using CreateProcess on Windows and
 * posix_spawn elsewhere. ExitWithin waits for the child and caches its exit code in exitCode_, so
 * later calls return at once; on Windows the process handle is closed when the code is taken. Wait
 * calls ExitWithin and, on timeout, ends the child and reports kEnded. The destructor calls Wait
 * with 10 s, so a child is never left running past its object.
 */
#include "tests/support/Process.h"

#include <stdexcept>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// Passed to posix_spawn so the child inherits the test's environment.
extern char** environ;
#endif

namespace testsupport {

#ifdef _WIN32

std::string ExecutableDir() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string full(path, length);
  // Cuts after the last separator and keeps it: "C:\t\run.exe" gives "C:\t\". With no separator,
  // npos + 1 wraps to 0 and the result is empty.
  return full.substr(0, full.find_last_of("\\/") + 1);
}

std::string HelperProgram(const std::string& name) { return ExecutableDir() + name + ".exe"; }

namespace {

// Double quotes keep an argument with spaces as one argument.
std::string Quote(const std::string& argument) { return "\"" + argument + "\""; }

std::string CommandLine(const std::string& program, const std::vector<std::string>& arguments) {
  std::string commandLine = Quote(program);
  for (const std::string& argument : arguments) commandLine += " " + Quote(argument);
  return commandLine;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments)
    : ChildProcess(CommandLine(program, arguments)) {}

ChildProcess::ChildProcess(std::string commandLine) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // CreateProcessA needs a writable command line, which is why commandLine is taken by value and
  // passed through data().
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    throw std::runtime_error("cannot start " + commandLine + " (error " + std::to_string(GetLastError()) + ")");
  // Only the process handle is kept, as an integer in handle_; the thread handle is not needed.
  CloseHandle(info.hThread);
  handle_ = reinterpret_cast<long long>(info.hProcess);
  id_ = info.dwProcessId;
}

std::optional<int> ChildProcess::ExitWithin(std::chrono::milliseconds timeout) {
  if (!exitCode_) {
    HANDLE process = reinterpret_cast<HANDLE>(handle_);
    // A timeout or a failed wait leaves the child counted as running.
    if (WaitForSingleObject(process, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    exitCode_ = static_cast<int>(code);
  }
  return exitCode_;
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (auto code = ExitWithin(timeout)) return *code;
  // Terminated with exit code kEnded, so the following wait normally reads 99.
  TerminateProcess(reinterpret_cast<HANDLE>(handle_), kEnded);
  return ExitWithin(std::chrono::seconds(10)).value_or(kEnded);
}

#else

std::string ExecutableDir() {
  char path[4096];
  // readlink writes no terminating zero, so the string is built from the returned length.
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
  // argv needs char pointers into writable strings; the copies outlive posix_spawn, and argv[0] is
  // the program path.
  argv.push_back(programCopy.data());
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + program);
  handle_ = pid;
  id_ = static_cast<unsigned long>(pid);
}

std::optional<int> ChildProcess::ExitWithin(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!exitCode_) {
    int status = 0;
    // WNOHANG makes this a poll, repeated every 5 ms until the deadline.
    const pid_t ended = waitpid(static_cast<pid_t>(handle_), &status, WNOHANG);
    if (ended == static_cast<pid_t>(handle_))
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    else if (ended < 0)
      exitCode_ = -1;  // not ours to wait for any more
    else if (std::chrono::steady_clock::now() >= deadline)
      return std::nullopt;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return exitCode_;
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (auto code = ExitWithin(timeout)) return *code;
  kill(static_cast<pid_t>(handle_), SIGKILL);
  // Reaps the killed child, then reports kEnded over whatever code reaping cached, such as 137.
  ExitWithin(std::chrono::seconds(10));
  exitCode_ = kEnded;
  return kEnded;
}

#endif

// A child that has already exited returns its cached code at once.
ChildProcess::~ChildProcess() { Wait(std::chrono::seconds(10)); }

}  // namespace testsupport
