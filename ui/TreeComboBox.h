// The drop-down category tree of the dialogs: a combo-like box whose list is
// a tree view. Choosing a node closes it and shows the node's text.
#pragma once

#include <functional>
#include <memory>

#include "ui/TreeView.h"

namespace ui {

class TreeComboBox : public TableControl {
 public:
  TreeComboBox();
  ~TreeComboBox() override;

  int dropWidth = 246, dropHeight = 120;
  std::function<void()> onCloseUp;              // the drop-down closed (tvwclassdropUp)
  std::function<void(TreeNode node)> onChange;  // a node was chosen

  void Create(HWND parent, const ControlDesign& design) override;
  // The tree of the drop-down: fill it, select in it.
  TreeView& Tree() { return tree_; }
  TreeNode Selected() const { return tree_.Selected(); }
  // The text shown in the box (the chosen node's, or set here).
  std::string ShownText() const { return text_; }
  void SetShownText(const std::string& text);

  void DropDown();
  void CloseUp();
  bool Dropped() const;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  class DropWindow;
  void Choose(TreeNode node);
  TreeView tree_;
  std::unique_ptr<DropWindow> drop_;
  std::string text_;
};

}  // namespace ui
