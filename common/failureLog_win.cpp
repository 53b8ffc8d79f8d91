/*
 * Supplies the Windows half of the failure log: the thread's last error, the system's message text
 * for it, the folder of the module holding this code, the local time, and a file move that
 * replaces the old log.
 */
#include <windows.h>

#include <cstdio>

#include "common/failureLog.h"

namespace failurelog {

unsigned long LastSystemError() { return GetLastError(); }

std::string SystemErrorText(unsigned long error) {
  char* text = nullptr;
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
  // WinInet's own codes live in its module's message table.
  HMODULE wininet = error >= 12000 && error < 13000 ? GetModuleHandleA("wininet.dll") : nullptr;
  if (wininet) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  // The system allocates the text; it is freed with LocalFree once copied.
  const DWORD length = FormatMessageA(flags, wininet, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  // A failed lookup returns length 0, giving an empty text.
  std::string result(text ? text : "", length);
  if (text) LocalFree(text);
  // Trailing line ends, blanks and periods are dropped so the text reads well inside parentheses:
  // "Access is denied.\r\n" becomes "Access is denied".
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' ' ||
                             result.back() == '.'))
    result.pop_back();
  return result;
}

std::string DefaultFolder() {
  // The module that holds this code: the program, or the DLL the browser loaded.
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<const char*>(&DefaultFolder), &self);
  char path[MAX_PATH] = "";
  const DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
  std::string folder(path, length);
  // With no separator, find_last_of gives npos and npos + 1 is 0, so the folder is empty and the
  // log uses the current folder.
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

std::string LocalTimeText() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  return text;
}

bool MoveOver(const std::string& from, const std::string& to) {
  // MOVEFILE_WRITE_THROUGH makes the call return only once the move is on disk.
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace failurelog
