#include "forms/categoryTreeView.h"

namespace {
NodeRef Ref(ui::TreeNode node) { return node.Item(); }
}  // namespace

NodeRef TTreeViewNodes::FirstChild(NodeRef parent) const {
  return parent ? Ref(At(parent).FirstChild()) : Ref(tree_.First());
}
NodeRef TTreeViewNodes::NextSibling(NodeRef node) const { return Ref(At(node).NextSibling()); }
NodeRef TTreeViewNodes::Parent(NodeRef node) const { return Ref(At(node).Parent()); }
std::string TTreeViewNodes::Text(NodeRef node) const { return At(node).Text(); }
int32_t TTreeViewNodes::Data(NodeRef node) const { return static_cast<int32_t>(At(node).Data()); }
void TTreeViewNodes::SetData(NodeRef node, int32_t data) { At(node).SetData(data); }

NodeRef TTreeViewNodes::Add(NodeRef parent, const std::string& text, int picture, int32_t data) {
  return Ref(tree_.Add(parent ? At(parent) : ui::TreeNode(), text, data, picture));
}

void TTreeViewNodes::Delete(NodeRef node) { tree_.Delete(At(node)); }
void TTreeViewNodes::ExpandAll(NodeRef node) { At(node).Expand(true); }

void FillCategoryTree(ui::TreeView& tree, const TCategoryList& categories) {
  TTreeViewNodes nodes(tree);
  FillCategoryTree(static_cast<TTreeNodes&>(nodes), categories);
}

void FillCategoryCombo(ui::TreeComboBox& combo, const TCategoryList& categories) {
  TTreeViewNodes nodes(combo.Tree());
  FillCategoryCombo(static_cast<TTreeNodes&>(nodes), categories);
  if (ui::TreeNode first = combo.Tree().First()) combo.Tree().Select(first);
  combo.SetShownText("Downloaded");
}
