/*
 * Writes crash entries to a plain-text log. CrashLogEntry formats one exception as six lines.
 * AppendCrashLog rewrites the whole file with those lines added at the end. AppendCrashEntry ties
 * the two together with the current time and the global ExceptionPlace marker.
 */
#include "mainwindow/crashLog.h"

#include <fstream>
#include <sstream>

// Holds whatever the last routine stored. It is never cleared, so an entry may name a routine that
// finished long before the exception.
std::string ExceptionPlace;

std::vector<std::string> CrashLogEntry(const CrashTime& when, const std::string& className,
                                       const std::string& message, const std::string& place) {
  // At exactly midnight only the date is written. Otherwise the date and time are joined by one
  // space.
  const std::string time = when.midnight ? when.date : when.date + " " + when.time;
  // The leading empty string becomes a blank line that separates this entry from the previous one.
  // The dash rule is 34 characters wide.
  return {"",
          std::string(34, '-'),
          "Exception Time   : " + time,
          "Exception Class  : " + className,
          "Exception Message: " + message,
          "Exception Place  : " + place};
}

bool AppendCrashLog(const std::string& path, const std::vector<std::string>& entry) noexcept {
  try {
    std::vector<std::string> lines;
    // Binary mode keeps the stream from translating line ends, so the CR check below sees the
    // file's real bytes. A missing or unreadable file just leaves lines empty.
    if (std::ifstream in{path, std::ios::binary}) {
      std::string line;
      while (std::getline(in, line)) {
        // Strips the CR of a CR LF pair. Without this, the rewrite below would double it on every
        // append.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
      }
    }
    lines.insert(lines.end(), entry.begin(), entry.end());
    std::ostringstream text;
    for (const auto& line : lines) text << line << "\r\n";
    // Truncates and rewrites the file from the full in-memory text. A failed open or write shows
    // up only in the stream state tested after close.
    std::ofstream out{path, std::ios::binary | std::ios::trunc};
    out << text.str();
    out.close();
    // Closing first flushes the buffer, so the returned state covers the final write as well.
    return static_cast<bool>(out);
  } catch (...) {
    return false;
  }
}

bool AppendCrashEntry(const std::string& path, const std::string& className, const std::string& message) noexcept {
  try {
    // The noexcept wrapper also catches failures in building the entry and reading the clock, such
    // as allocation failures, not only failures in the file work.
    return AppendCrashLog(path, CrashLogEntry(CurrentCrashTime(), className, message, ExceptionPlace));
  } catch (...) {
    return false;
  }
}
