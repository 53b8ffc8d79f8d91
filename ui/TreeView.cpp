/*
 * Wraps the system tree view. TreeNode is a plain value pairing a tree pointer with an item
 * handle. Every accessor sends a message to the tree's window, so a node holds no state of its own
 * and always reads live values. Traversal (Next, Level, Nodes, Find) is built from parent,
 * first-child and next-sibling queries, walking depth first whether or not nodes are expanded.
 * OnNotify turns selection, expansion and click notifications into the TreeView's callbacks.
 */
#include "ui/TreeView.h"

#include "ui/ImageList.h"

namespace ui {

namespace {

// A node with no tree yields a null window handle.
HWND TreeOf(const TreeView* tree) { return tree ? tree->hwnd() : nullptr; }

// Returns the structure after the tree fills the fields named in mask; reading text needs a buffer
// and its size.
TVITEMA ReadItem(const TreeView* tree, HTREEITEM item, UINT mask, char* text = nullptr, int size = 0) {
  TVITEMA tv{};
  tv.mask = mask;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = size;
  SendMessageA(TreeOf(tree), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
  return tv;
}

HTREEITEM Relative(const TreeView* tree, HTREEITEM item, UINT how) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(TreeOf(tree), TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

}  // namespace

// ---- TreeNode ------------------------------------------------------------------

std::string TreeNode::Text() const {
  // Text longer than the buffer is cut to 1023 characters.
  char text[1024] = "";
  ReadItem(tree_, item_, TVIF_TEXT, text, sizeof text);
  return text;
}

void TreeNode::SetText(const std::string& text) const {
  TVITEMA tv{};
  tv.mask = TVIF_TEXT;
  tv.hItem = item_;
  tv.pszText = const_cast<char*>(text.c_str());
  SendMessageA(TreeOf(tree_), TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
}

intptr_t TreeNode::Data() const { return static_cast<intptr_t>(ReadItem(tree_, item_, TVIF_PARAM).lParam); }

void TreeNode::SetData(intptr_t data) const {
  TVITEMA tv{};
  tv.mask = TVIF_PARAM;
  tv.hItem = item_;
  tv.lParam = static_cast<LPARAM>(data);
  SendMessageA(TreeOf(tree_), TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
}

int TreeNode::ImageIndex() const { return ReadItem(tree_, item_, TVIF_IMAGE).iImage; }

void TreeNode::SetImageIndex(int image) const {
  TVITEMA tv{};
  tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  tv.hItem = item_;
  // The same picture is used whether or not the node is selected.
  tv.iImage = tv.iSelectedImage = image;
  SendMessageA(TreeOf(tree_), TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
}

TreeNode TreeNode::Parent() const { return {tree_, Relative(tree_, item_, TVGN_PARENT)}; }
TreeNode TreeNode::FirstChild() const { return {tree_, Relative(tree_, item_, TVGN_CHILD)}; }
TreeNode TreeNode::NextSibling() const { return {tree_, Relative(tree_, item_, TVGN_NEXT)}; }

TreeNode TreeNode::Next() const {
  // Children come before siblings. A node without children climbs through its ancestors until one
  // has a next sibling: in A(B(C)), D, the node after C is D, since neither C nor B has a next
  // sibling and A's is D.
  if (TreeNode child = FirstChild()) return child;
  for (TreeNode at = *this; at; at = at.Parent())
    if (TreeNode sibling = at.NextSibling()) return sibling;
  return {};
}

int TreeNode::Level() const {
  int level = 0;
  // Counts ancestors, so a top-level node is 0 and its child is 1.
  for (TreeNode at = Parent(); at; at = at.Parent()) ++level;
  return level;
}

void TreeNode::Expand(bool withDescendants) const {
  SendMessageA(TreeOf(tree_), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item_));
  // Recursion goes as deep as the subtree.
  if (withDescendants)
    for (TreeNode child = FirstChild(); child; child = child.NextSibling()) child.Expand(true);
}

void TreeNode::Collapse() const { SendMessageA(TreeOf(tree_), TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(item_)); }

bool TreeNode::Expanded() const {
  return SendMessageA(TreeOf(tree_), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item_), TVIS_EXPANDED) & TVIS_EXPANDED;
}

void TreeNode::Select() const { SendMessageA(TreeOf(tree_), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item_)); }

// An empty node is never selected, even when the tree has no selection and both handles are null.
bool TreeNode::Selected() const { return item_ && Relative(tree_, nullptr, TVGN_CARET) == item_; }

// ---- TreeView ------------------------------------------------------------------

void TreeView::Create(HWND parent, const ControlDesign& design) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS |
                TVS_LINESATROOT | ExtraStyle();
  // kShowSelAlways adds TVS_SHOWSELALWAYS, and kReadOnly suppresses label editing.
  if (design.settings & kShowSelAlways) style |= TVS_SHOWSELALWAYS;
  if (!(design.settings & kReadOnly)) style |= TVS_EDITLABELS;
  CreateSystem(WC_TREEVIEWA, style, WS_EX_CLIENTEDGE, "", design.left, design.top, design.width, design.height, parent);
}

void TreeView::SetImageList(ImageList* images) {
  Send(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images ? images->Handle() : nullptr));
}

void TreeView::SetIndent(int pixels) { Send(TVM_SETINDENT, pixels); }

TreeNode TreeView::Add(TreeNode parent, const std::string& text, intptr_t data, int image) {
  TVINSERTSTRUCTA insert{};
  // An empty parent inserts at the root; a new node always goes after its existing siblings.
  insert.hParent = parent ? parent.Item() : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = const_cast<char*>(text.c_str());
  insert.item.lParam = static_cast<LPARAM>(data);
  insert.item.iImage = insert.item.iSelectedImage = image;
  // A failed insert returns a null item, which gives an empty node.
  auto item = reinterpret_cast<HTREEITEM>(Send(TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  return {this, item};
}

void TreeView::Delete(TreeNode node) {
  if (node) Send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(node.Item()));
}

void TreeView::DeleteChildren(TreeNode node) {
  while (TreeNode child = node.FirstChild()) Delete(child);
}

// Deleting TVI_ROOT removes every node.
void TreeView::Clear() { Send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)); }

TreeNode TreeView::First() const { return {this, Relative(this, nullptr, TVGN_ROOT)}; }

std::vector<TreeNode> TreeView::Nodes() const {
  std::vector<TreeNode> nodes;
  // Collapsed subtrees are included, because Next follows items rather than what is shown.
  for (TreeNode at = First(); at; at = at.Next()) nodes.push_back(at);
  return nodes;
}

int TreeView::Count() const { return static_cast<int>(Send(TVM_GETCOUNT)); }

TreeNode TreeView::Find(const std::function<bool(TreeNode)>& match) const {
  for (TreeNode at = First(); at; at = at.Next())
    if (match(at)) return at;
  return {};
}

TreeNode TreeView::Selected() const { return {this, Relative(this, nullptr, TVGN_CARET)}; }

void TreeView::Select(TreeNode node) {
  Send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node ? node.Item() : nullptr));
}

TreeNode TreeView::HitTest(int x, int y) const {
  TVHITTESTINFO hit{};
  hit.pt = {x, y};
  auto item = reinterpret_cast<HTREEITEM>(Send(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  // A point on a row's blank area, or outside all rows, gives an empty node. The item's indent,
  // button, icon, label and right side count as hits.
  if (!(hit.flags & (TVHT_ONITEM | TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT | TVHT_ONITEMBUTTON))) item = nullptr;
  return {this, item};
}

void TreeView::FullExpand() {
  // Expands each top-level node together with all its descendants.
  for (TreeNode at = First(); at; at = at.NextSibling()) at.Expand(true);
}

void TreeView::SetDropTarget(TreeNode node) {
  Send(TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(node ? node.Item() : nullptr));
}

bool TreeView::OnNotify(NMHDR* header, LRESULT& result) {
  switch (header->code) {
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW: {
      // itemNew.hItem sits at the same place in the A and W layouts.
      auto* change = reinterpret_cast<NMTREEVIEWA*>(header);
      if (onSelChanged) onSelChanged({this, change->itemNew.hItem});
      return true;
    }
    case TVN_ITEMEXPANDINGA:
    case TVN_ITEMEXPANDINGW: {
      auto* change = reinterpret_cast<NMTREEVIEWA*>(header);
      // Only expansions call onExpanding; collapses do not. FALSE lets the change proceed.
      if (change->action & TVE_EXPAND && onExpanding) onExpanding({this, change->itemNew.hItem});
      result = FALSE;
      return true;
    }
    case NM_CLICK:
      if (onClick) onClick();
      return true;
    case NM_DBLCLK:
      if (onDblClick) onDblClick();
      return true;
    default:
      // Other notifications are left to default processing.
      return false;
  }
}

}  // namespace ui
