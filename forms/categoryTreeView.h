// The category-tree rules on a tree control of the window toolkit: the main
// window's tree, the dialogs' drop-down trees, the page extension's tree.
#pragma once

#include "forms/categoryTree.h"
#include "ui/TreeComboBox.h"
#include "ui/TreeView.h"

class TTreeViewNodes : public TTreeNodes {
 public:
  explicit TTreeViewNodes(ui::TreeView& tree) : tree_(tree) {}

  NodeRef FirstChild(NodeRef parent) const override;
  NodeRef NextSibling(NodeRef node) const override;
  NodeRef Parent(NodeRef node) const override;
  std::string Text(NodeRef node) const override;
  int32_t Data(NodeRef node) const override;
  void SetData(NodeRef node, int32_t data) override;
  NodeRef Add(NodeRef parent, const std::string& text, int picture, int32_t data) override;
  void Delete(NodeRef node) override;
  void ExpandAll(NodeRef node) override;
  void BeginUpdate() override { tree_.BeginUpdate(); }
  void EndUpdate() override { tree_.EndUpdate(); }

  ui::TreeNode At(NodeRef node) const { return {&tree_, static_cast<HTREEITEM>(node)}; }

 private:
  ui::TreeView& tree_;
};

// Rebuilds the category branch of a tree view holding the designed nodes.
void FillCategoryTree(ui::TreeView& tree, const TCategoryList& categories);
// Rebuilds a drop-down category tree, selects its first node and shows
// "Downloaded" in the box.
void FillCategoryCombo(ui::TreeComboBox& combo, const TCategoryList& categories);
