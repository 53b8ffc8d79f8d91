/*
 * Returns the running executable's path, or empty on failure or when the path fills the whole
 * buffer.
 */
#include <windows.h>

#include "swf/fonts.h"

namespace swf {

std::string ProgramPath() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

}  // namespace swf
