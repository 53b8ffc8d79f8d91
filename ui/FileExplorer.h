// The system-folder pair: a folder tree of the file system and the file list
// bound to it (files matching a mask, with their modification time, and a
// parent-folder entry).
#pragma once

#include <functional>
#include <string>

#include "ui/ListView.h"
#include "ui/TreeView.h"

namespace ui {

class FileList;

class FolderTree : public TreeView {
 public:
  std::function<void(const std::string& folder)> onFolderChanged;

  void Create(HWND parent, const ControlDesign& design) override;
  void SetFileList(FileList* list) { list_ = list; }
  // Shows the drives with their folders below, loaded as nodes open.
  void Fill();
  std::string SelectedFolder() const;  // ends with "\"
  // Selects the folder's node, opening the path down to it.
  bool SelectFolder(const std::string& folder);
  std::string PathOf(TreeNode node) const;

 protected:
  bool OnNotify(NMHDR* header, LRESULT& result) override;

 private:
  void LoadChildren(TreeNode node);
  FileList* list_ = nullptr;
};

class FileList : public ListView {
 public:
  std::string mask = "*.*";
  std::string parentCaption = " Parent";
  // Shows the files (hidden, system and read-only included) of the folder.
  void Create(HWND parent, const ControlDesign& design) override;
  void SetFolder(const std::string& folder);
  const std::string& Folder() const { return folder_; }
  // Full path of the selected file, "" when none or the parent entry.
  std::string SelectedPath() const;
  // A double click on the parent entry or a folder opens it.
  std::function<void(const std::string& folder)> onFolderChanged;

 protected:
  bool OnNotify(NMHDR* header, LRESULT& result) override;

 private:
  void Open(int row);
  std::string folder_;
};

}  // namespace ui
