// The dialog "Save flashes in this webpage": the page's movies as a grid of
// live previews with check boxes, the category tree working straight on the
// catalogue, and "&Save" handing the ticked movies to the main program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "moviecontrol/MovieControl.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/ImageList.h"
#include "ui/Menu.h"
#include "ui/TreeView.h"

// A scrolling container for one panel larger than itself.
class TScrollBox : public ui::Control {
 public:
  void Create(HWND parent, int left, int top, int width, int height);
  // The panel scrolled inside; its size sets the scroll ranges.
  void SetContent(ui::Control* content);
  // Call after the content changed size.
  void ContentResized();
  POINT ScrollPosition() const { return position_; }

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void ScrollTo(int x, int y);
  void Scroll(int bar, WORD code);
  ui::Control* content_ = nullptr;
  POINT position_{0, 0};
};

// One listed movie and the check box made for it.
struct TPageMovieItem {
  std::string url;
  ui::CheckBox* check = nullptr;
};

class TFormShowAllSwf : public ui::Form {
 public:
  static constexpr const char* kCaption = "Save flashes in this webpage";
  // Cell geometry of the preview grid.
  static constexpr int kColumns = 2;
  static constexpr int kCellWidth = 160, kCellHeight = 180, kPitchX = 164, kPitchY = 184, kMargin = 4;
  static constexpr int kNarrowListWidth = 337;

  // Made without owner, with the page's movie addresses in document order.
  explicit TFormShowAllSwf(std::vector<std::string> addresses);
  ~TFormShowAllSwf() override;

  ui::Panel& pnlSplit() const;
  TScrollBox& scrbFlashList() const { return *scrbFlashList_; }
  ui::Panel& pnlContainer() const;
  ui::TreeView& tvwclass() const;
  ui::Button& btnSave() const;
  ui::Button& btnClose() const;
  ui::PopupMenu& poptreeview() const { return *poptreeview_; }
  const std::vector<std::string>& lsb_FlashsInWeb() const { return flashsInWeb_; }
  const std::vector<TPageMovieItem>& Movies() const { return movies_; }
  moviecontrol::TMovieControl& Preview(size_t index) const { return *previews_.at(index); }

  // -1 with no node selected, the node's id above 3, else "Downloaded" (2).
  int32_t ChosenCategory() const;

  void btnSaveClick();
  void btnCloseClick();
  void tvwclassMouseDown(ui::MouseButton button, int x, int y);
  void AddaCategoryMenuClick();
  void DeleteCategoryMenuClick();

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void FormCreate();
  void LoadCategories();
  void BuildGrid();
  // The tree again from the facade's list, and the main program told.
  void CategoriesChanged();

  std::vector<std::string> flashsInWeb_;
  std::vector<TPageMovieItem> movies_;
  std::vector<std::unique_ptr<moviecontrol::TMovieControl>> previews_;
  std::unique_ptr<TScrollBox> scrbFlashList_;
  std::unique_ptr<ui::ImageList> treePictures_;
  std::unique_ptr<ui::PopupMenu> poptreeview_;
  UINT categoriesChangedMsg_ = 0;
};
