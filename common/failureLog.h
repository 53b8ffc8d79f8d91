// The failure log: a plain text file beside the crash log where every failed
// system or network call that the user is not told about leaves one line,
//   2026-12-13 22:41:07  InternetOpenUrlA failed: error 12029 (A connection
//   with the server could not be established): http://host/movie.swf
// so that a download that ended failed or a file that was not written can be
// explained afterwards. Subjects are paths and addresses only, never a
// password or a catalogue row. The file stays under kFailureLogCap bytes: when
// an append would pass it, the older half is dropped first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t kFailureLogCap = 256 * 1024;

// Appends a line for `call` failing with system error `error` on `subject`.
// Never raises; a log that cannot be written drops the line.
void LogFailure(std::string_view call, unsigned long error, std::string_view subject = {}) noexcept;
// The same with the calling thread's last system error (GetLastError, errno).
void LogLastFailure(std::string_view call, std::string_view subject = {}) noexcept;
// A failure that is no system error (an HTTP status), with its own text.
void LogFailureWithText(std::string_view call, unsigned long code, std::string_view text,
                        std::string_view subject) noexcept;

// An address as it may be logged: without a "user:password@" part.
std::string AddressForLog(std::string_view address);

// "failures.log" in the folder of the program or DLL that holds this code,
// which is the install folder, unless SetFailureLogPath named another file.
std::string FailureLogPath();
void SetFailureLogPath(std::string path);

// One line as written, without its line end.
std::string FailureLine(std::string_view time, std::string_view call, unsigned long error,
                        std::string_view errorText, std::string_view subject);

// What stays of a full log: its newest whole lines, at most half of `cap`.
std::string TrimFailureLog(std::string_view text, size_t cap);

// The platform's half.
namespace failurelog {
unsigned long LastSystemError();
std::string SystemErrorText(unsigned long error);
std::string DefaultFolder();  // ends with a separator, or empty for the current folder
std::string LocalTimeText();  // "YYYY-MM-DD hh:mm:ss"
bool MoveOver(const std::string& from, const std::string& to);
}  // namespace failurelog
