#include "forms/categoryTree.h"

#include <algorithm>

#include "catalogue/catalogue.h"
#include "common/ansiText.h"

NodeRef TTreeNodes::Next(NodeRef node) const {
  if (NodeRef child = FirstChild(node)) return child;
  for (NodeRef at = node; at; at = Parent(at))
    if (NodeRef sibling = NextSibling(at)) return sibling;
  return nullptr;
}

void TTreeNodes::DeleteChildren(NodeRef node) {
  while (NodeRef child = FirstChild(node)) Delete(child);
}

NodeRef FindNodeById(const TTreeNodes& nodes, int32_t id) {
  for (NodeRef node = nodes.First(); node; node = nodes.Next(node))
    if (nodes.Data(node) == id) return node;
  return nullptr;
}

NodeRef FindNodeByText(const TTreeNodes& nodes, const std::string& text) {
  const std::string key = NodeKey(text);
  for (NodeRef node = nodes.First(); node; node = nodes.Next(node))
    if (NodeKey(nodes.Text(node)) == key) return node;
  return nullptr;
}

namespace {

// Top-level nodes after the designed ones were added by an earlier fill for
// categories whose parent was missing; they go with the rest of the branch.
void DeleteTopLevelAfter(TTreeNodes& tree, NodeRef designed) {
  while (NodeRef extra = tree.NextSibling(designed)) tree.Delete(extra);
}

// Adds every category that is not a system one under its parent: the node
// carrying parent_id, top level when none does, `home` for parent 0 or less.
void AddCategoryNodes(TTreeNodes& tree, NodeRef home, const TCategoryList& categories) {
  for (const auto& category : categories) {
    if (IsSystemCategoryName(category->name)) continue;
    NodeRef parent = home;
    if (category->parent_id > 0) parent = FindNodeById(tree, static_cast<int32_t>(category->parent_id));
    tree.Add(parent, category->name, TreePicture::Category, static_cast<int32_t>(category->id));
  }
}

void SetDataOf(TTreeNodes& tree, const char* text, int32_t data) {
  if (NodeRef node = FindNodeByText(tree, text)) tree.SetData(node, data);
}

}  // namespace

void FillCategoryTree(TTreeNodes& tree, const TCategoryList& categories) {
  SetDataOf(tree, "downloading", 1);
  SetDataOf(tree, "downloaded", 2);
  SetDataOf(tree, "deleted", 3);
  tree.BeginUpdate();
  NodeRef downloaded = tree.Next(tree.Next(tree.First()));
  if (downloaded) {
    tree.DeleteChildren(downloaded);
    DeleteTopLevelAfter(tree, tree.First());
    AddCategoryNodes(tree, downloaded, categories);
    tree.ExpandAll(downloaded);
  }
  tree.EndUpdate();
}

void FillCategoryCombo(TTreeNodes& tree, const TCategoryList& categories) {
  SetDataOf(tree, "downloaded", 2);
  tree.BeginUpdate();
  if (NodeRef first = tree.First()) {
    tree.DeleteChildren(first);
    DeleteTopLevelAfter(tree, first);
    AddCategoryNodes(tree, first, categories);
    tree.ExpandAll(first);
  }
  tree.EndUpdate();
}

void AddDesignedCategoryNodes(TTreeNodes& tree) {
  NodeRef root = tree.Add(nullptr, "Reelkeep", TreePicture::Root, 0);
  tree.Add(root, "Downloading", TreePicture::Downloading, 1);
  tree.Add(root, "Downloaded", TreePicture::Downloaded, 2);
  tree.Add(root, "Deleted", TreePicture::Deleted, 3);
  tree.ExpandAll(root);
}

// ---- TMemoryTree -------------------------------------------------------------

namespace {
using Node = TMemoryTree::Node;
Node* AsNode(NodeRef node) { return static_cast<Node*>(node); }
}  // namespace

NodeRef TMemoryTree::FirstChild(NodeRef parent) const {
  const auto& list = Siblings(AsNode(parent));
  return list.empty() ? nullptr : list.front().get();
}

NodeRef TMemoryTree::NextSibling(NodeRef node) const {
  const auto& list = Siblings(AsNode(node)->parent);
  auto at = std::find_if(list.begin(), list.end(), [&](const auto& n) { return n.get() == node; });
  return (at == list.end() || ++at == list.end()) ? nullptr : at->get();
}

NodeRef TMemoryTree::Parent(NodeRef node) const { return AsNode(node)->parent; }
std::string TMemoryTree::Text(NodeRef node) const { return AsNode(node)->text; }
int32_t TMemoryTree::Data(NodeRef node) const { return AsNode(node)->data; }
void TMemoryTree::SetData(NodeRef node, int32_t data) { AsNode(node)->data = data; }

NodeRef TMemoryTree::Add(NodeRef parent, const std::string& text, int picture, int32_t data) {
  auto node = std::make_unique<Node>();
  node->text = text;
  node->picture = picture;
  node->data = data;
  node->parent = AsNode(parent);
  Node* added = node.get();
  Siblings(AsNode(parent)).push_back(std::move(node));
  return added;
}

void TMemoryTree::Delete(NodeRef node) {
  auto& list = Siblings(AsNode(node)->parent);
  std::erase_if(list, [&](const auto& n) { return n.get() == node; });
}

void TMemoryTree::ExpandAll(NodeRef node) {
  AsNode(node)->expanded = true;
  for (auto& child : AsNode(node)->children) ExpandAll(child.get());
}
