// Reaching the main program reelkeep.exe from the page extension.
#include "pageextension/mainProgram.h"

#include <cctype>
#include <memory>

#include "catalogue/catalogue.h"
#include "catalogue/delegate.h"
#include "forms/windowUtil.h"
#include "mainwindow/saveUrlData.h"
#include "pageextension/comServer.h"
#include "ui/Application.h"

namespace pageext {

// The window is found by its class alone, so any window of that class counts.
HWND FindMainWindow() { return FindWindowA(kMainWindowClass, nullptr); }

std::string InstallFolder() {
  // This keeps the path from the last successful read, and it is returned when the key cannot be
  // opened or created.
  static std::string lastRead;
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "SoftWare\\reelkeep", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_QUERY_VALUE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return lastRead;
  RegCloseKey(key);
  lastRead = ReadInstallPath();
  return lastRead;
}

std::string MainProgramPath(const std::string& folder) {
  const bool drive = folder.size() >= 3 && std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':' &&
                     (folder[2] == '\\' || folder[2] == '/');
  const bool share = folder.rfind("\\\\", 0) == 0;
  if (!drive && !share) return {};
  std::string path = folder;
  // A separator is added only if missing, so "C:\App" and "C:\App\" both give C:\App\reelkeep.exe.
  if (path.back() != '\\' && path.back() != '/') path += '\\';
  return path + "reelkeep.exe";
}

void MakeSureMainProgramRuns() {
  const std::string folder = InstallFolder();
  if (FindMainWindow()) return;
  const std::string program = MainProgramPath(folder);
  const DWORD attributes = program.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(program.c_str());
  // Nothing starts when the file is missing or is a directory.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;

  // After a successful launch, the wait below ends when this named event is signalled or
  // kStartWait elapses.
  HANDLE creating = CreateEventA(nullptr, TRUE, FALSE, kCreatingEventName);
  // The program is named on its own, and quoted on its command line, so a
  // folder with blanks never starts anything but reelkeep.exe inside it.
  std::string command = "\"" + program + "\" -mini";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION started{};
  if (CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &started)) {
    // Neither handle is needed, and closing them does not end the new process.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    if (creating) WaitForSingleObject(creating, kStartWait);
  }
  if (creating) CloseHandle(creating);
}

void StartCatalogue() {
  // The catalogue starts once per process, and later calls return at once.
  static std::unique_ptr<TCatalogue> catalogue;
  if (catalogue) return;
  catalogue = std::make_unique<TCatalogue>(InstalledCatalogueFileName(), CataloguePassword());
  StartDelegates(*catalogue);
  WindowUtil = std::make_unique<TWindowUtil>();
  ui::App().Initialize();
  // Window classes and the toolkit's hidden window now point into this
  // module, so it stays loaded for the rest of the process.
  HMODULE pinned = nullptr;
  // The address of this function identifies the module to pin.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCSTR>(&StartCatalogue), &pinned);
}

void SendMovie(HWND mainWindow, const std::string& address, int32_t categoryId) {
  if (!mainWindow) return;
  TSaveUrlData record;
  record.url = address;
  record.categoryId = categoryId;
  // WM_COPYDATA delivers the bytes during SendMessageA, so the local buffer may go away once the
  // call returns.
  std::string bytes = EncodeSaveUrlData(record);
  COPYDATASTRUCT data{};
  data.cbData = static_cast<DWORD>(bytes.size());
  data.lpData = bytes.data();
  SendMessageA(mainWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

void PostCategoriesChanged(HWND mainWindow) {
  // The same registered name is used here as in the dialog's listener, so both sides get the same
  // message id.
  if (mainWindow) PostMessageA(mainWindow, RegisterWindowMessageA(kCategoriesChangedMessage), 0, 0);
}

}  // namespace pageext
