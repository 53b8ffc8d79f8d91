// The page extension's dialog listing the movies of a page.
#include "pageextension/UnitShowAllSwf.h"

#include <algorithm>

#include "catalogue/delegate.h"
#include "common/ansiText.h"
#include "forms/categoryTreeView.h"
#include "forms/windowUtil.h"
#include "mainwindow/CategoryManageUnit.h"
#include "pageextension/mainProgram.h"
#include "pageextension/resource.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

using ui::Align;
using ui::Kind;

namespace {

constexpr COLORREF kPictureMask = RGB(255, 0, 255);
// This is the client area; DialogArgs grows it into the outer window size.
constexpr int kClientWidth = 571, kClientHeight = 384;
// Pixels scrolled per wheel notch: one WHEEL_DELTA (120) moves 40 pixels, and a half notch of 60
// moves 20.
constexpr int kWheelStep = 40;

// Each row gives name, kind, left, top, width, height, caption and flags, then the parent and
// alignment where given. pnlContainer starts at 0 by 0 because BuildGrid sizes it.
const ui::ControlDesign kControls[] = {
    {"pnlSplit", Kind::Panel, 6, 7, 549, 305, "", ui::kBevelNone},
    {"spl1", Kind::Splitter, 353, 0, 5, 305, "", 0, "pnlSplit", Align::Left},
    {"tvwclass", Kind::TreeView, 358, 0, 191, 305, "", ui::kReadOnly | ui::kShowSelAlways, "pnlSplit", Align::Client},
    {"pnlContainer", Kind::Panel, 0, 0, 0, 0, "", ui::kBevelNone, "pnlSplit"},
    {"Bevel1", Kind::Panel, 6, 326, 559, 2, "", ui::kBevelLowered},
    {"btnSave", Kind::Button, 398, 344, 75, 25, "&Save", ui::kDisabled},
    {"btnClose", Kind::Button, 483, 344, 75, 25, "&Close", ui::kCancel},
};

ui::FormArgs DialogArgs() {
  ui::FormArgs args;
  args.className = "TFormShowAllSwf";
  args.caption = TFormShowAllSwf::kCaption;
  args.border = ui::Border::Single;
  args.position = ui::Position::ScreenCenter;
  args.maximizeBox = false;
  args.showHints = true;
  RECT outer{0, 0, kClientWidth, kClientHeight};
  // AdjustWindowRectEx adds the caption and borders of these styles, so the inner area stays 571
  // by 384 and the window size is right minus left and bottom minus top.
  AdjustWindowRectEx(&outer, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_BORDER, FALSE, WS_EX_DLGMODALFRAME);
  args.width = outer.right - outer.left;
  args.height = outer.bottom - outer.top;
  return args;
}

}  // namespace

// ---- TScrollBox --------------------------------------------------------------

void TScrollBox::Create(HWND parent, int left, int top, int width, int height) {
  // A container: Tab goes on to the movies' check boxes inside.
  CreateOwn({"TScrollBox"}, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL,
            WS_EX_CLIENTEDGE | WS_EX_CONTROLPARENT, "",
            left, top, width, height, parent);
  // The ranges are set at once; with no content yet, both maximums are 0.
  ContentResized();
}

void TScrollBox::SetContent(ui::Control* content) {
  content_ = content;
  // The content becomes a child of the scroll box, so moving it to negative offsets is what
  // scrolls it.
  if (content_) SetParent(content_->hwnd(), hwnd_);
  // The view goes back to the top-left corner for the new content.
  ScrollTo(0, 0);
}

void TScrollBox::ContentResized() {
  if (!hwnd_) return;
  const RECT view = ClientRect();
  const int contentWidth = content_ ? content_->Width() : 0;
  const int contentHeight = content_ ? content_->Height() : 0;
  // Each range runs from 0 to size-1 with the visible client size as the page. For example,
  // content 372 high in a 300-high view gives nMax 371 and nPage 300.
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  info.nMax = std::max(contentWidth - 1, 0);
  info.nPage = static_cast<UINT>(view.right);
  SetScrollInfo(hwnd_, SB_HORZ, &info, TRUE);
  info.nMax = std::max(contentHeight - 1, 0);
  info.nPage = static_cast<UINT>(view.bottom);
  SetScrollInfo(hwnd_, SB_VERT, &info, TRUE);
  // The current position is clamped again, since a smaller content or a larger view may leave it
  // past the new end.
  ScrollTo(position_.x, position_.y);
}

void TScrollBox::ScrollTo(int x, int y) {
  const RECT view = ClientRect();
  const int contentWidth = content_ ? content_->Width() : 0;
  const int contentHeight = content_ ? content_->Height() : 0;
  // The position is held within 0 to content minus view, or 0 when the content fits. For example,
  // content 372 high in a 300-high view turns a y of 500 into 72.
  position_.x = std::clamp(x, 0, std::max(contentWidth - static_cast<int>(view.right), 0));
  position_.y = std::clamp(y, 0, std::max(contentHeight - static_cast<int>(view.bottom), 0));
  SetScrollPos(hwnd_, SB_HORZ, position_.x, TRUE);
  SetScrollPos(hwnd_, SB_VERT, position_.y, TRUE);
  // The content moves to minus the position, so its scrolled-off part lies above or left of the
  // client area.
  if (content_)
    SetWindowPos(content_->hwnd(), nullptr, -position_.x, -position_.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TScrollBox::Scroll(int bar, WORD code) {
  // SIF_ALL includes SIF_TRACKPOS, which is needed so nTrackPos is filled while the thumb is
  // dragged.
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(hwnd_, bar, &info);
  int at = info.nPos;
  switch (code) {
    // A line step is 16 pixels. Results out of range are left to ScrollTo to clamp.
    case SB_LINEUP: at -= 16; break;
    case SB_LINEDOWN: at += 16; break;
    case SB_PAGEUP: at -= static_cast<int>(info.nPage); break;
    case SB_PAGEDOWN: at += static_cast<int>(info.nPage); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: at = info.nTrackPos; break;
    case SB_TOP: at = 0; break;
    // nMax is size-1, which ScrollTo clamps down to content minus view.
    case SB_BOTTOM: at = info.nMax; break;
    default: return;
  }
  if (bar == SB_HORZ) ScrollTo(at, position_.y);
  else ScrollTo(position_.x, at);
}

LRESULT TScrollBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_HSCROLL:
      // An lParam of 0 means the window's own scroll bar; messages from scroll bar controls fall
      // through to the default handling.
      if (lp == 0) {
        Scroll(SB_HORZ, LOWORD(wp));
        return 0;
      }
      break;
    case WM_VSCROLL:
      if (lp == 0) {
        Scroll(SB_VERT, LOWORD(wp));
        return 0;
      }
      break;
    case WM_MOUSEWHEEL:
      // A positive delta lowers y and so scrolls up. The wheel moves only the vertical axis.
      ScrollTo(position_.x, position_.y - GET_WHEEL_DELTA_WPARAM(wp) * kWheelStep / WHEEL_DELTA);
      return 0;
    case WM_SIZE: {
      // The default handling runs first, then the ranges are recomputed for the new client size.
      const LRESULT result = Control::WndProc(msg, wp, lp);
      ContentResized();
      return result;
    }
    default:
      break;
  }
  return Control::WndProc(msg, wp, lp);
}

// ---- TFormShowAllSwf -----------------------------------------------------------


TFormShowAllSwf::TFormShowAllSwf(std::vector<std::string> addresses) : flashsInWeb_(std::move(addresses)) {
  ui::FormArgs args = DialogArgs();
  // Not owned by any window of ours: it stands over the browser.
  args.owner = nullptr;
  Create(args);
  CreateControls(kControls);

  // The scroll box docks left of the splitter, so it counts as made just before it.
  scrbFlashList_ = std::make_unique<TScrollBox>();
  scrbFlashList_->name = "scrbFlashList";
  scrbFlashList_->align = Align::Left;
  scrbFlashList_->creationOrder = Find("spl1").creationOrder - 1;
  scrbFlashList_->Create(pnlSplit().hwnd(), 0, 0, 353, 305);
  // pnlContainer moves from pnlSplit into the scroll box, so the grid scrolls inside it.
  scrbFlashList_->SetContent(&pnlContainer());
  // The layout is redone so that the Left-aligned scroll box, the splitter and the Client tree
  // share pnlSplit.
  ui::LayoutChildren(pnlSplit().hwnd());

  btnSave().onClick = [this] { btnSaveClick(); };
  btnClose().onClick = [this] { btnCloseClick(); };
  tvwclass().onMouseDown = [this](ui::MouseButton button, int x, int y) { tvwclassMouseDown(button, x, y); };

  treePictures_ = std::make_unique<ui::ImageList>(16, 16);
  treePictures_->AddResourceBitmap(IDB_TREE, kPictureMask, ui::App().Module());
  tvwclass().SetImageList(treePictures_.get());
  TTreeViewNodes nodes(tvwclass());
  // The tree first gets its designed nodes; FormCreate then fills it from the catalogue.
  AddDesignedCategoryNodes(nodes);

  poptreeview_ = std::make_unique<ui::PopupMenu>();
  poptreeview_->Add("&Add a New Category", "AddaCategoryMenu", [this] { AddaCategoryMenuClick(); });
  poptreeview_->Add("&Delete This Category", "DeleteCategoryMenu", [this] { DeleteCategoryMenuClick(); });
  tvwclass().popupMenu = poptreeview_.get();

  // FormCreate must run before BuildGrid: FormCreate zeroes the container, and BuildGrid then
  // sizes it for the grid.
  FormCreate();
  BuildGrid();
}

TFormShowAllSwf::~TFormShowAllSwf() {
  // FormDestroy: the movie list goes with the dialog, the previews first.
  movies_.clear();
  previews_.clear();
}

ui::Panel& TFormShowAllSwf::pnlSplit() const { return Get<ui::Panel>("pnlSplit"); }
ui::Panel& TFormShowAllSwf::pnlContainer() const { return Get<ui::Panel>("pnlContainer"); }
ui::TreeView& TFormShowAllSwf::tvwclass() const { return Get<ui::TreeView>("tvwclass"); }
ui::Button& TFormShowAllSwf::btnSave() const { return Get<ui::Button>("btnSave"); }
ui::Button& TFormShowAllSwf::btnClose() const { return Get<ui::Button>("btnClose"); }

void TFormShowAllSwf::FormCreate() {
  LoadCategories();
  pnlContainer().SetBounds(0, 0, 0, 0);
  // A registered name yields the same id in every process. 0 means registration failed, and
  // WndProc then never matches it.
  categoriesChangedMsg_ = RegisterWindowMessageA(kCategoriesChangedMessage);
}

void TFormShowAllSwf::LoadCategories() {
  // Reread, so that what the main program wrote shows.
  CategoryDelegate->RefreshCategories();
  FillCategoryTree(tvwclass(), CategoryDelegate->GetCategoryList());
  // Only the first root node is expanded.
  if (ui::TreeNode root = tvwclass().First()) root.Expand();
}

void TFormShowAllSwf::BuildGrid() {
  // With fewer than three movies there is a single row, so the list narrows to 337 pixels and the
  // tree gets the rest.
  if (flashsInWeb_.size() < 3) {
    scrbFlashList().SetBounds(0, 0, kNarrowListWidth, scrbFlashList().Height());
    ui::LayoutChildren(pnlSplit().hwnd());
  }
  int width = 0, height = 0;
  for (size_t k = 0; k < flashsInWeb_.size(); ++k) {
    const std::string& url = flashsInWeb_[k];
    // Cells fill row by row, two per row. For example, k=3 is column 1, row 1, at left 1*164+4=168
    // and top 1*184+4=188.
    const int column = static_cast<int>(k % kColumns), row = static_cast<int>(k / kColumns);
    const std::string cellName = "pnlMovie" + std::to_string(k);
    const std::string checkName = "chkMovie" + std::to_string(k);
    // Each cell and its check box are form controls made by name, with pnlContainer or the cell as
    // parent.
    auto& cell = static_cast<ui::Panel&>(Add({cellName.c_str(), Kind::Panel, column * kPitchX + kMargin,
                                             row * kPitchY + kMargin, kCellWidth, kCellHeight, "", 0,
                                             "pnlContainer"}));
    cell.SetHint(url);
    auto preview = std::make_unique<moviecontrol::TMovieControl>();
    preview->align = Align::Top;
    // The preview fills the top 160 pixels of the 180-high cell, and the check box sits just below
    // it at 161.
    preview->Create(cell.hwnd(), 0, 0, kCellWidth, 160);
    preview->SetMovie(url);
    previews_.push_back(std::move(preview));
    auto& check = static_cast<ui::CheckBox&>(
        Add({checkName.c_str(), Kind::CheckBox, 5, 161, 150, 17, url.c_str(), 0, cellName.c_str()}));
    // The check pointer refers to a control the form owns, so it is valid as long as the dialog
    // exists.
    movies_.push_back({url, &check});
    // The container reaches the furthest cell plus a margin. For example, three movies give width
    // 2*164+4=332 and height 2*184+4=372.
    width = std::max(width, (column + 1) * kPitchX + kMargin);
    height = std::max(height, (row + 1) * kPitchY + kMargin);
    // Placing the container at minus the scroll position keeps the current scroll offset while it
    // grows.
    pnlContainer().SetBounds(-scrbFlashList().ScrollPosition().x, -scrbFlashList().ScrollPosition().y, width,
                             height);
  }
  // The scroll ranges are updated once the final size is known.
  scrbFlashList().ContentResized();
  // Save stays disabled when the page has no movies.
  btnSave().SetEnabled(!movies_.empty());
}

int32_t TFormShowAllSwf::ChosenCategory() const {
  ui::TreeNode node = tvwclass().Selected();
  if (!node) return -1;
  const auto id = static_cast<int32_t>(node.Data());
  // For example, a node with data 3 gives 2, and one with data 7 gives 7.
  return id > 3 ? id : 2;
}

void TFormShowAllSwf::btnSaveClick() {
  HWND main = pageext::FindMainWindow();
  for (const TPageMovieItem& movie : movies_)
    if (movie.check->Checked()) pageext::SendMovie(main, movie.url, ChosenCategory());
  Close();
}

void TFormShowAllSwf::btnCloseClick() { Close(); }

void TFormShowAllSwf::tvwclassMouseDown(ui::MouseButton, int x, int y) {
  // Any button selects the node under the pointer, so the popup's actions work on the node that
  // was pressed.
  if (ui::TreeNode node = tvwclass().HitTest(x, y)) tvwclass().Select(node);
}

void TFormShowAllSwf::CategoriesChanged() {
  // The tree is refilled from CategoryList without calling RefreshCategories.
  FillCategoryTree(tvwclass(), *CategoryList);
  if (ui::TreeNode root = tvwclass().First()) root.Expand();
  // The message is posted rather than sent, so the dialog does not wait for the main program.
  pageext::PostCategoriesChanged(pageext::FindMainWindow());
}

void TFormShowAllSwf::AddaCategoryMenuClick() {
  ui::TreeNode node = tvwclass().Selected();
  if (!node) return;
  const std::string key = NodeKey(node.Text());
  // New categories are not added under the nodes keyed downloading or deleted.
  if (key == "downloading" || key == "deleted") return;
  // The new category is made under the selected node's id. The tree and the main program are
  // updated only when the edit returns an object and AddCategory succeeds.
  std::unique_ptr<TCategoryObject> category = CategoryDelegate->NewCategory(node.Data());
  TCategoryObject* edited = WindowUtil->EditInDialog<TCategoryManage>(category.get(), "Add");
  if (edited && CategoryDelegate->AddCategory(*edited)) CategoriesChanged();
}

void TFormShowAllSwf::DeleteCategoryMenuClick() {
  ui::TreeNode node = tvwclass().Selected();
  if (!node) return;
  // Only a node without children may be deleted.
  if (node.HasChildren()) {
    ui::GetDialogs().ShowMessage("Warning: you should delele its sub category first");
    return;
  }
  if (!ui::GetDialogs().AskYesNo("Are you sure to delete the category [" + node.Text() + "]?", "confirm")) return;
  CategoryDelegate->DeleteCategory(node.Data());
  CategoriesChanged();
}

LRESULT TFormShowAllSwf::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  // The base handles every message first; the registered message additionally reloads the
  // categories. The check against 0 keeps a failed registration from matching message 0.
  const LRESULT result = Form::WndProc(msg, wp, lp);
  if (msg == categoriesChangedMsg_ && categoriesChangedMsg_ != 0) LoadCategories();
  return result;
}
