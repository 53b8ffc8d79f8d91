// The default dialogs: real message boxes owned by the application window.
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <vector>

#include "ui/Dialogs.h"
#include "ui/DialogsWin.h"

namespace ui {

namespace {

std::atomic<HWND> applicationWindow{nullptr};

// Uses the registered application window while it still exists, otherwise the active window; this
// may be nullptr, which leaves the box or dialog without an owner.
HWND OwnerWindow() {
  HWND window = applicationWindow.load();
  return window && IsWindow(window) ? window : GetActiveWindow();
}

// A question must not hide behind a minimised or background main window.
HWND BringApplicationToFront() {
  HWND window = OwnerWindow();
  if (window) {
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
  }
  return window;
}

// "a|b|c|d" becomes the system's "a\0b\0c\0d\0\0".
std::vector<char> FilterText(const std::string& filter) {
  // Each bar becomes a terminator and two more zeros close the list: "*.swf  (flash files)|*.swf"
  // becomes "*.swf  (flash files)\0*.swf\0\0", where the first zero ends the last pattern and the
  // second ends the list.
  std::vector<char> out(filter.begin(), filter.end());
  for (char& c : out)
    if (c == '|') c = '\0';
  out.push_back('\0');
  out.push_back('\0');
  return out;
}

bool RunFileDialog(bool save, std::string& path, const std::string& filter,
                   const std::string& defaultExt, const std::string& title) {
  std::vector<char> name(MAX_PATH * 4, '\0');
  // The proposed name goes in as the initial file name; at most size-1 characters are copied, so
  // the zero-filled buffer keeps its terminator and a longer name is cut short.
  path.copy(name.data(), name.size() - 1);
  std::vector<char> filters = FilterText(filter);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = OwnerWindow();
  // An empty filter passes nullptr instead of a list holding only the two closing zeros.
  ofn.lpstrFilter = filter.empty() ? nullptr : filters.data();
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = static_cast<DWORD>(name.size());
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
  // OFN_NOCHANGEDIR keeps the process's current directory unchanged; saving asks before
  // overwriting and needs an existing folder, while opening needs an existing file.
  ofn.Flags = OFN_HIDEREADONLY | OFN_EXPLORER | OFN_NOCHANGEDIR |
              (save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST);
  BOOL chosen = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  // Cancelling or a failure of the dialog returns false and leaves path exactly as the caller
  // passed it.
  if (!chosen) return false;
  path = name.data();
  return true;
}

}  // namespace

void SetApplicationWindow(void* hwnd) { applicationWindow.store(static_cast<HWND>(hwnd)); }

void* ApplicationWindow() { return applicationWindow.load(); }

bool Dialogs::AskYesNo(const std::string& text, const std::string& caption) {
  HWND owner = BringApplicationToFront();
  // Any answer other than Yes returns false.
  return MessageBoxA(owner, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void Dialogs::ShowMessage(const std::string& text) {
  MessageBoxA(OwnerWindow(), text.c_str(), ApplicationTitle().c_str(), MB_OK | MB_ICONINFORMATION);
}


void Dialogs::ShowInfo(const std::string& text, const std::string& caption) {
  // No owner is passed, unlike ShowMessage and ShowError, so this box is not tied to the
  // application window.
  MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

void Dialogs::ShowError(const std::string& text) {
  MessageBoxA(OwnerWindow(), text.c_str(), ApplicationTitle().c_str(), MB_OK | MB_ICONERROR);
}

bool Dialogs::OpenFile(std::string& path, const std::string& filter, const std::string& title) {
  return RunFileDialog(false, path, filter, "", title);
}

bool Dialogs::SaveFile(std::string& path, const std::string& filter, const std::string& defaultExt,
                       const std::string& title) {
  return RunFileDialog(true, path, filter, defaultExt, title);
}

bool Dialogs::BrowseFolder(std::string& folder, const std::string& title) {
  // The shell writes only the display name into this buffer; the same buffer is then reused for
  // the full path.
  char chosen[MAX_PATH] = "";
  BROWSEINFOA info{};
  info.hwndOwner = OwnerWindow();
  info.pszDisplayName = chosen;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&info);
  if (!list) return false;
  // Fails for a chosen item that has no file system path; folder is then left unchanged.
  bool ok = SHGetPathFromIDListA(list, chosen);
  // The item list is allocated by the shell and is freed here whether or not the path was found.
  CoTaskMemFree(list);
  if (ok) folder = chosen;
  return ok;
}

bool Dialogs::ShellOpen(const std::string& file, const std::string& parameters, int show) {
  HINSTANCE result = ShellExecuteA(OwnerWindow(), "open", file.c_str(),
                                   parameters.empty() ? nullptr : parameters.c_str(), nullptr, show);
  // ShellExecute reports success as a value above 32; a value of 32 or less is an error code.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace ui
