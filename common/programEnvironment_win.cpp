/*
 * Gives the running program's file and folder, and reads and writes values under the program's key
 * in HKEY_CURRENT_USER. Text values are read in two steps, size first and then the value, with one
 * retry; numbers are plain DWORD values.
 */
#include "common/programEnvironment.h"

#include <windows.h>

std::string ProgramPath() {
  char path[MAX_PATH] = "";
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A length of MAX_PATH means the path was cut, so an empty text is returned instead.
  return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

std::string ProgramFolder() {
  const std::string path = ProgramPath();
  // An empty path gives an empty folder.
  return path.substr(0, path.find_last_of("\\/") + 1);
}

std::string ReadProgramText(const char* name) {
  // Both string kinds are accepted, and RRF_NOEXPAND returns environment references as stored.
  constexpr DWORD kinds = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  DWORD size = 0;
  LSTATUS status = RegGetValueA(HKEY_CURRENT_USER, kProgramKey, name, kinds, nullptr, nullptr, &size);
  // Room for a terminating zero the stored text may lack; once more if the
  // value grew in between.
  for (int attempt = 0; attempt < 2 && (status == ERROR_SUCCESS || status == ERROR_MORE_DATA); ++attempt) {
    std::string text(size + 1, '\0');
    size = static_cast<DWORD>(text.size());
    status = RegGetValueA(HKEY_CURRENT_USER, kProgramKey, name, kinds, nullptr, text.data(), &size);
    // On failure, such as ERROR_MORE_DATA, size now holds the newly needed size and the next
    // attempt uses it.
    if (status != ERROR_SUCCESS) continue;
    text.resize(size);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
  }
  return {};
}

std::optional<unsigned long> ReadProgramNumber(const char* name) {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueA(HKEY_CURRENT_USER, kProgramKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
    return std::nullopt;
  return value;
}

void WriteProgramNumber(const char* name, unsigned long value) {
  const DWORD number = value;
  // A failed write is ignored.
  RegSetKeyValueA(HKEY_CURRENT_USER, kProgramKey, name, REG_DWORD, &number, sizeof number);
}
