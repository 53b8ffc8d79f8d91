/*
 * Provides a lazily filled folder tree and the file list it drives. The tree starts with one node
 * per drive, each holding a placeholder child so it can be expanded; expanding a node replaces the
 * placeholder with its subfolders, each given its own placeholder. Selecting a tree node rebuilds
 * the bound file list for that folder and then calls onFolderChanged. The list shows the folder's
 * files sorted by name with size and modification time, plus a parent entry tagged with the same
 * placeholder value, and double-clicking that entry moves the list up one folder.
 */
#include "ui/FileExplorer.h"

#include <algorithm>
#include <vector>

namespace ui {

namespace {

// Children not yet read sit behind one placeholder node.
constexpr intptr_t kPlaceholder = -1;

std::string WithSlash(std::string folder) {
  // Adds a backslash only when missing: "C:\" stays "C:\", "C:\Data" becomes "C:\Data\", and ""
  // stays "".
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

std::vector<WIN32_FIND_DATAA> ListFolder(const std::string& folder, const std::string& mask, bool folders) {
  std::vector<WIN32_FIND_DATAA> found;
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA((WithSlash(folder) + mask).c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    bool isFolder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    // Keeps only folders or only non-folders as asked, and drops the "." and ".." entries from the
    // folder results.
    if (isFolder != folders) continue;
    if (isFolder && (!strcmp(data.cFileName, ".") || !strcmp(data.cFileName, ".."))) continue;
    found.push_back(data);
  } while (FindNextFileA(search, &data));
  FindClose(search);
  // Sorted case-insensitively by name, which is the order in which both the tree and the list show
  // entries.
  std::sort(found.begin(), found.end(), [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
    return lstrcmpiA(a.cFileName, b.cFileName) < 0;
  });
  return found;
}

std::string FormatTime(const FILETIME& written) {
  FILETIME local;
  SYSTEMTIME when;
  // The stored UTC write time is turned into local time, then formatted with the user's short date
  // and a time without seconds.
  FileTimeToLocalFileTime(&written, &local);
  FileTimeToSystemTime(&local, &when);
  char date[64] = "", time[64] = "";
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &when, nullptr, date, sizeof date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &when, nullptr, time, sizeof time);
  return std::string(date) + " " + time;
}

}  // namespace

// ---- FolderTree -------------------------------------------------------------------

void FolderTree::Create(HWND parent, const ControlDesign& design) {
  ControlDesign tree = design;
  // kReadOnly and kShowSelAlways are added to whatever settings the design row carries.
  tree.settings |= kReadOnly | kShowSelAlways;
  TreeView::Create(parent, tree);
}

void FolderTree::Fill() {
  BeginUpdate();
  Clear();
  char drives[512] = "";
  // The buffer receives drive roots, each ended by a zero and the whole list by an extra zero; the
  // loop steps past each string and stops at the empty one, naming each node from the first two
  // characters plus a backslash.
  GetLogicalDriveStringsA(sizeof drives, drives);
  for (const char* drive = drives; *drive; drive += strlen(drive) + 1) {
    TreeNode node = Add({}, std::string(drive, 2) + "\\");
    // The placeholder child makes the drive expandable before any of its folders are read.
    Add(node, "", kPlaceholder);
  }
  EndUpdate();
}

std::string FolderTree::PathOf(TreeNode node) const {
  std::string path;
  // Walks up to the root, prefixing each node's text with a backslash as needed: nodes "C:\" >
  // "Data" > "Clips" give "C:\Data\Clips\".
  for (TreeNode at = node; at; at = at.Parent()) path = WithSlash(at.Text()) + path;
  return path;
}

std::string FolderTree::SelectedFolder() const {
  TreeNode node = Selected();
  return node ? PathOf(node) : "";
}

void FolderTree::LoadChildren(TreeNode node) {
  TreeNode first = node.FirstChild();
  // Only a node whose first child is the placeholder is read, so a node already loaded, or one
  // with no children, is left alone on later expansions.
  if (!first || first.Data() != kPlaceholder) return;
  Delete(first);
  for (const WIN32_FIND_DATAA& folder : ListFolder(PathOf(node), "*", true)) {
    TreeNode child = Add(node, folder.cFileName);
    Add(child, "", kPlaceholder);
  }
}

bool FolderTree::SelectFolder(const std::string& folder) {
  // The path is split at backslashes and each part is matched against the current level
  // case-insensitively, ignoring a node's trailing backslash: "c:\data" becomes "c:\data\", giving
  // the parts "c:" and "data".
  std::string rest = WithSlash(folder);
  TreeNode level = First();
  TreeNode found;
  while (!rest.empty()) {
    size_t slash = rest.find('\\');
    std::string part = rest.substr(0, slash);
    // The trailing backslash added above means every remaining part ends in one, so slash is found
    // whenever rest is not empty.
    rest.erase(0, slash + 1);
    TreeNode match;
    for (TreeNode at = level; at; at = at.NextSibling()) {
      std::string text = at.Text();
      if (!text.empty() && text.back() == '\\') text.pop_back();
      if (lstrcmpiA(text.c_str(), part.c_str()) == 0) {
        match = at;
        break;
      }
    }
    // A part with no match returns false without selecting anything, though nodes matched earlier
    // stay loaded and expanded.
    if (!match) return false;
    found = match;
    // Each matched node is loaded before descending into it, and expanded only when more parts
    // follow, so the target node itself stays closed.
    LoadChildren(match);
    if (!rest.empty()) match.Expand();
    level = match.FirstChild();
  }
  if (found) Select(found);
  return static_cast<bool>(found);
}

bool FolderTree::OnNotify(NMHDR* header, LRESULT& result) {
  if (header->code == TVN_ITEMEXPANDINGA || header->code == TVN_ITEMEXPANDINGW)
    LoadChildren({this, reinterpret_cast<NMTREEVIEWA*>(header)->itemNew.hItem});
  bool handled = TreeView::OnNotify(header, result);
  // After a selection change the bound list is refreshed first, then onFolderChanged receives the
  // same folder, ending with a backslash.
  if (header->code == TVN_SELCHANGEDA || header->code == TVN_SELCHANGEDW) {
    std::string folder = SelectedFolder();
    if (list_) list_->SetFolder(folder);
    if (onFolderChanged) onFolderChanged(folder);
  }
  return handled;
}

// ---- FileList -------------------------------------------------------------------

void FileList::Create(HWND parent, const ControlDesign& design) {
  ControlDesign list = design;
  // The design row's settings are extended so the list is read-only, selects whole rows and keeps
  // its selection visible.
  list.settings |= kReadOnly | kRowSelect | kShowSelAlways;
  ListView::Create(parent, list);
  AddColumn("Name", 180);
  AddColumn("Size", 80);
  AddColumn("Modified", 125);
}

void FileList::SetFolder(const std::string& folder) {
  folder_ = WithSlash(folder);
  BeginUpdate();
  Clear();
  // Any folder longer than a three-character root such as "C:\" gets the parent entry as its first
  // row, marked by kPlaceholder as its data.
  if (folder_.size() > 3) AddItem(parentCaption, -1, kPlaceholder);
  for (const WIN32_FIND_DATAA& file : ListFolder(folder_, mask, false)) {
    int row = AddItem(file.cFileName);
    ULONGLONG size = (static_cast<ULONGLONG>(file.nFileSizeHigh) << 32) | file.nFileSizeLow;
    // Sizes are rounded up to whole kilobytes: 0 bytes shows "0 KB", 1 and 1024 show "1 KB", and
    // 1025 shows "2 KB".
    SetText(row, 1, std::to_string((size + 1023) / 1024) + " KB");
    SetText(row, 2, FormatTime(file.ftLastWriteTime));
  }
  EndUpdate();
}

std::string FileList::SelectedPath() const {
  int row = Selected();
  // The parent entry is recognised by its placeholder data, so it yields "" like an empty
  // selection.
  if (row < 0 || Data(row) == kPlaceholder) return "";
  return folder_ + Text(row);
}

void FileList::Open(int row) {
  // Only the parent entry is acted on; a double click on a file row does nothing here.
  if (row < 0 || Data(row) != kPlaceholder) return;
  // Drops the trailing backslash and cuts after the previous one: "C:\Data\Clips\" becomes
  // "C:\Data\", and a path with no earlier backslash is left as it is.
  std::string up = folder_.substr(0, folder_.size() - 1);
  size_t slash = up.rfind('\\');
  if (slash == std::string::npos) return;
  SetFolder(up.substr(0, slash + 1));
  if (onFolderChanged) onFolderChanged(folder_);
}

bool FileList::OnNotify(NMHDR* header, LRESULT& result) {
  // The selected row is opened first; the base handler still receives the notification afterwards.
  if (header->code == NM_DBLCLK) Open(Selected());
  return ListView::OnNotify(header, result);
}

}  // namespace ui
