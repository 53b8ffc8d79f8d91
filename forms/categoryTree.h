// Category trees: the rules that build the category branch of a tree from the
// catalogue's category list, for the main window's tree, the dialogs'
// drop-down trees and the page extension's tree. The rules work on TTreeNodes,
// which the window code implements over a tree control and TMemoryTree
// implements in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/delegate.h"

// Pictures of the category tree.
namespace TreePicture {
constexpr int Root = 0;
constexpr int Downloading = 1;
constexpr int Downloaded = 2;
constexpr int Deleted = 3;
constexpr int Category = 4;
}  // namespace TreePicture

using NodeRef = void*;  // nullptr = none / the top level

class TTreeNodes {
 public:
  virtual ~TTreeNodes() = default;

  virtual NodeRef FirstChild(NodeRef parent) const = 0;  // parent nullptr: first top-level node
  virtual NodeRef NextSibling(NodeRef node) const = 0;
  virtual NodeRef Parent(NodeRef node) const = 0;
  virtual std::string Text(NodeRef node) const = 0;
  virtual int32_t Data(NodeRef node) const = 0;
  virtual void SetData(NodeRef node, int32_t data) = 0;
  // Adds the last child of parent (nullptr: the last top-level node).
  virtual NodeRef Add(NodeRef parent, const std::string& text, int picture, int32_t data) = 0;
  virtual void Delete(NodeRef node) = 0;  // with its descendants
  virtual void ExpandAll(NodeRef node) = 0;
  virtual void BeginUpdate() = 0;  // painting suspended until EndUpdate
  virtual void EndUpdate() = 0;

  // Depth-first order, as the tree shows its nodes.
  NodeRef First() const { return FirstChild(nullptr); }
  NodeRef Next(NodeRef node) const;
  void DeleteChildren(NodeRef node);
};

// First node in tree order whose data is the id, or nullptr.
NodeRef FindNodeById(const TTreeNodes& nodes, int32_t id);
// First node in tree order whose text, trimmed and lower-cased, equals the
// given text trimmed and lower-cased, or nullptr.
NodeRef FindNodeByText(const TTreeNodes& nodes, const std::string& text);

// Rebuilds the category branch of a tree whose design holds the root, then
// "Downloading", "Downloaded" and "Deleted": the built-in nodes get the ids of
// the system categories, every other category goes under its parent, or
// under "Downloaded" when it has none, or at the top level when its parent is
// not in the tree.
void FillCategoryTree(TTreeNodes& tree, const TCategoryList& categories);

// The same for a drop-down tree whose design holds the one node "Downloaded".
void FillCategoryCombo(TTreeNodes& tree, const TCategoryList& categories);

// A tree in memory (tests, and trees nobody looks at).
class TMemoryTree : public TTreeNodes {
 public:
  struct Node {
    std::string text;
    int picture = 0;
    int32_t data = 0;
    bool expanded = false;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
  };

  NodeRef FirstChild(NodeRef parent) const override;
  NodeRef NextSibling(NodeRef node) const override;
  NodeRef Parent(NodeRef node) const override;
  std::string Text(NodeRef node) const override;
  int32_t Data(NodeRef node) const override;
  void SetData(NodeRef node, int32_t data) override;
  NodeRef Add(NodeRef parent, const std::string& text, int picture, int32_t data) override;
  void Delete(NodeRef node) override;
  void ExpandAll(NodeRef node) override;
  void BeginUpdate() override {}
  void EndUpdate() override {}

  static const Node& At(NodeRef node) { return *static_cast<Node*>(node); }

 private:
  std::vector<std::unique_ptr<Node>>& Siblings(Node* parent) { return parent ? parent->children : top_; }
  const std::vector<std::unique_ptr<Node>>& Siblings(Node* parent) const {
    return parent ? parent->children : top_;
  }

  std::vector<std::unique_ptr<Node>> top_;
};

// The design of the main window's tree: root "Reelkeep" with "Downloading",
// "Downloaded" and "Deleted" (data 0, 1, 2, 3).
void AddDesignedCategoryNodes(TTreeNodes& tree);
