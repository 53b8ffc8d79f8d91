/*
 * Supplies the POSIX half of the failure log: errno and strerror for errors, an empty folder so
 * the log lands in the current directory, the local time through localtime_r, and rename to
 * replace the log.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/failureLog.h"

namespace failurelog {

unsigned long LastSystemError() { return static_cast<unsigned long>(errno); }

std::string SystemErrorText(unsigned long error) { return std::strerror(static_cast<int>(error)); }

std::string DefaultFolder() { return {}; }

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

bool MoveOver(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

}  // namespace failurelog
