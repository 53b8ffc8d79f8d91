// Tree view: nodes with text, an integer datum and a picture; selection,
// expansion, search and drag-and-drop events.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/Controls.h"

namespace ui {

class TreeView;

// A node handle: the tree and the item. Cheap to copy; empty when !node.
class TreeNode {
 public:
  TreeNode() = default;
  TreeNode(const TreeView* tree, HTREEITEM item) : tree_(tree), item_(item) {}
  explicit operator bool() const { return item_ != nullptr; }
  bool operator==(const TreeNode& other) const { return item_ == other.item_; }
  HTREEITEM Item() const { return item_; }

  std::string Text() const;
  void SetText(const std::string& text) const;
  intptr_t Data() const;
  void SetData(intptr_t data) const;
  int ImageIndex() const;
  void SetImageIndex(int normalAndSelected) const;

  TreeNode Parent() const;
  TreeNode FirstChild() const;
  TreeNode NextSibling() const;
  TreeNode Next() const;  // next in tree order (depth first), expanded or not
  bool HasChildren() const { return static_cast<bool>(FirstChild()); }
  int Level() const;      // 0 for top-level nodes

  void Expand(bool withDescendants = false) const;
  void Collapse() const;
  bool Expanded() const;
  void Select() const;
  bool Selected() const;

 private:
  const TreeView* tree_ = nullptr;
  HTREEITEM item_ = nullptr;
};

class TreeView : public TableControl {
 public:
  std::function<void(TreeNode node)> onSelChanged;  // tvwclassChange
  std::function<void(TreeNode node)> onExpanding;   // before a node opens

  void Create(HWND parent, const ControlDesign& design) override;
  void SetImageList(ImageList* images);
  void SetIndent(int pixels);

  // Adds a node as the last child of `parent` (top level when empty).
  TreeNode Add(TreeNode parent, const std::string& text, intptr_t data = 0, int image = -1);
  void Delete(TreeNode node);
  void DeleteChildren(TreeNode node);
  void Clear();

  TreeNode First() const;  // the first top-level node
  std::vector<TreeNode> Nodes() const;  // all nodes in tree order
  int Count() const;
  TreeNode Find(const std::function<bool(TreeNode)>& match) const;  // first in tree order
  TreeNode Selected() const;
  void Select(TreeNode node);  // fires onSelChanged when it changes
  TreeNode HitTest(int x, int y) const;  // client coordinates
  void FullExpand();

  // Suspend painting during a refill.
  void BeginUpdate() { SetRedraw(false); }
  void EndUpdate() { SetRedraw(true); }

  // Marks the node drawn as drop target (empty clears it).
  void SetDropTarget(TreeNode node);

 protected:
  bool OnNotify(NMHDR* header, LRESULT& result) override;
  virtual DWORD ExtraStyle() const { return 0; }
};

}  // namespace ui
