// The crash log "err.log" beside the program: every exception that reaches
// the message loop appends six lines, ended by CR LF:
//   (empty)
//   ----------------------------------
//   Exception Time   : <short date> <long time>   (time left out at midnight)
//   Exception Class  : <class name>
//   Exception Message: <message>
//   Exception Place  : <ExceptionPlace>
#pragma once

#include <string>
#include <vector>

// Place marker written into the next entry; empty until a routine sets it.
extern std::string ExceptionPlace;

struct CrashTime {
  std::string date;  // in the user's short date format
  std::string time;  // in the user's long time format
  bool midnight = false;
};

// Now, in the user's formats (fixed ISO-like formats off Windows).
CrashTime CurrentCrashTime();

std::vector<std::string> CrashLogEntry(const CrashTime& when, const std::string& className,
                                       const std::string& message, const std::string& place);

// Reads the file's lines (none when it is missing), appends the entry and
// writes everything back. Never raises: a log that cannot be read or written
// drops the entry and reports false.
bool AppendCrashLog(const std::string& path, const std::vector<std::string>& entry) noexcept;

// One entry for an exception, now, with ExceptionPlace.
bool AppendCrashEntry(const std::string& path, const std::string& className, const std::string& message) noexcept;
