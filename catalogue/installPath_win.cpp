// The install folder, written by the installer under HKCU\SoftWare\reelkeep\.
#include <windows.h>

#include "catalogue/appDao.h"

std::string TAppDao::ReadInstallPath() {
  HKEY key = nullptr;
  // Opened with create-if-missing, as the installer's own key.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "SoftWare\\reelkeep", 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_QUERY_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return {};
  std::string value;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExA(key, "installpath", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
    value.resize(size);
    if (RegQueryValueExA(key, "installpath", nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                         &size) == ERROR_SUCCESS) {
      value.resize(size);
      // The stored text may or may not carry its terminating zero.
      while (!value.empty() && value.back() == '\0') value.pop_back();
    } else {
      value.clear();
    }
  }
  RegCloseKey(key);
  return value;
}
