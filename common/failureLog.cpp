/*
 * Writes one-line failure records to a text file whose size stays under kFailureLogCap. Two shared
 * objects, the lock and the chosen path, are created on first use and never freed. LogLastFailure
 * and LogFailure fetch the error code and its text from the platform half, then pass to
 * LogFailureWithText. That function formats the line and resolves the path, then appends under the
 * lock. When the line would pass the cap, it first rewrites the file through Trim.
 */
#include "common/failureLog.h"

#include <cstdio>
#include <mutex>

namespace {

// The one lock for the chosen path and for every append and trim.
std::mutex& LogLock() {
  // Never destroyed: a DLL may log while the process is ending.
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// Read and written only under LogLock; empty means the default path is used.
std::string& ChosenPath() {
  static std::string* path = new std::string;
  return *path;
}

// Reads in 16 KiB pieces until fread returns nothing, so a short read ends the text.
std::string ReadWhole(std::FILE* file) {
  std::string text;
  char buffer[16384];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  return text;
}

// Drops the older half of the log through a temporary file, so a crash in
// the middle leaves either the old log or the trimmed one.
void Trim(const std::string& path) {
  // Called with LogLock held. If the log cannot be opened it is left as it is.
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return;
  const std::string kept = TrimFailureLog(ReadWhole(in), kFailureLogCap);
  std::fclose(in);
  const std::string temporary = path + ".tmp";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) return;
  const bool written = std::fwrite(kept.data(), 1, kept.size(), out) == kept.size();
  // On any failed write, close or move, the temporary file is removed and the old log stays.
  if (std::fclose(out) == 0 && written && failurelog::MoveOver(temporary, path)) return;
  std::remove(temporary.c_str());
}

}  // namespace

// For example, call "CreateFileA", error 5, text "Access is denied" and subject "a.swf" give
// "<time>  CreateFileA failed: error 5 (Access is denied): a.swf". An empty text or subject drops
// its part.
std::string FailureLine(std::string_view time, std::string_view call, unsigned long error,
                        std::string_view errorText, std::string_view subject) {
  std::string line;
  line.append(time).append("  ").append(call).append(" failed: error ").append(std::to_string(error));
  if (!errorText.empty()) line.append(" (").append(errorText).append(")");
  if (!subject.empty()) line.append(": ").append(subject);
  // One entry, one line, whatever the texts hold.
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  return line;
}

// Text at most half the cap comes back whole. For example, with cap 10 and text "aaaa\nbbb\ncc\n"
// (12 bytes), the cut starts at 7, moves on to 9 just after the second line end, and keeps "cc\n".
// With no line end after the cut, the result is empty.
std::string TrimFailureLog(std::string_view text, size_t cap) {
  if (text.size() <= cap / 2) return std::string(text);
  // Start at a whole line: just after the first line end at or after the cut.
  size_t from = text.size() - cap / 2;
  while (from > 0 && from < text.size() && text[from - 1] != '\n') ++from;
  return std::string(text.substr(from));
}

// Takes the lock itself, so callers must not already hold it.
std::string FailureLogPath() {
  std::lock_guard<std::mutex> guard(LogLock());
  if (!ChosenPath().empty()) return ChosenPath();
  return failurelog::DefaultFolder() + "failures.log";
}

void SetFailureLogPath(std::string path) {
  std::lock_guard<std::mutex> guard(LogLock());
  ChosenPath() = std::move(path);
}

std::string AddressForLog(std::string_view address) {
  const size_t scheme = address.find("://");
  const size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  const size_t hostEnd = address.find_first_of("/?#", hostStart);
  const size_t at = address.substr(0, hostEnd).rfind('@');
  if (at == std::string_view::npos || at < hostStart) return std::string(address);
  return std::string(address.substr(0, hostStart)).append(address.substr(at + 1));
}

void LogFailureWithText(std::string_view call, unsigned long code, std::string_view text,
                        std::string_view subject) noexcept {
  try {
    // The line and the path are prepared before taking the lock: FailureLogPath locks the same
    // non-recursive mutex.
    const std::string line = FailureLine(failurelog::LocalTimeText(), call, code, text, subject) + "\r\n";
    const std::string path = FailureLogPath();
    std::lock_guard<std::mutex> guard(LogLock());
    if (std::FILE* file = std::fopen(path.c_str(), "ab")) {
      // Full when the current size plus this line would pass the cap; the check runs before every
      // write.
      const bool full = std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) + line.size() > kFailureLogCap;
      if (full) {
        // Closed first, since Trim reopens the file and replaces it.
        std::fclose(file);
        Trim(path);
        // If the log cannot be reopened after trimming, the line is dropped.
        file = std::fopen(path.c_str(), "ab");
        if (!file) return;
      }
      std::fwrite(line.data(), 1, line.size(), file);
      std::fclose(file);
    }
  } catch (...) {
    // Logging must never add a failure of its own.
  }
}

void LogFailure(std::string_view call, unsigned long error, std::string_view subject) noexcept {
  try {
    LogFailureWithText(call, error, failurelog::SystemErrorText(error), subject);
  } catch (...) {
  }
}

// The error code is read first thing, before any other call can change it.
void LogLastFailure(std::string_view call, std::string_view subject) noexcept {
  LogFailure(call, failurelog::LastSystemError(), subject);
}
