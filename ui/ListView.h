// Report list view (columns, rows with text, sub-items, picture, datum,
// selection, check boxes) and the two-column information grid.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/Controls.h"

namespace ui {

class ListView : public TableControl {
 public:
  // A row became selected (true) or unselected (false).
  std::function<void(int row, bool selected)> onSelectItem;
  // A row's check box changed.
  std::function<void(int row, bool checked)> onCheck;

  void Create(HWND parent, const ControlDesign& design) override;
  void SetImageList(ImageList* smallImages);

  void AddColumn(const std::string& caption, int width);
  int ColumnCount() const;

  // Appends a row; returns its index.
  int AddItem(const std::string& caption, int image = -1, intptr_t data = 0);
  void SetText(int row, int column, const std::string& text);  // column 0 = caption
  std::string Text(int row, int column = 0) const;
  intptr_t Data(int row) const;
  int ImageIndex(int row) const;
  void SetImageIndex(int row, int image);
  int Count() const;
  void Delete(int row);
  void Clear();
  int FindData(intptr_t data) const;  // -1 when absent

  int Selected() const;  // first selected row, -1 when none
  std::vector<int> SelectedRows() const;
  int SelCount() const;
  bool IsSelected(int row) const;
  void Select(int row, bool on = true);  // fires onSelectItem
  void ClearSelection();
  int Focused() const;
  bool Checked(int row) const;
  void SetChecked(int row, bool on);

  void BeginUpdate() { SetRedraw(false); }
  void EndUpdate() { SetRedraw(true); }
  int HitTest(int x, int y) const;  // row at client point, -1 when none

 protected:
  bool OnNotify(NMHDR* header, LRESULT& result) override;
  // The first selected row's picture and text.
  HIMAGELIST CreateDragImage(POINT& hotSpot) override;
  bool dragSource_ = false;
};

// Two columns, names and values, without header; grid lines, row select.
class InfoGrid : public ListView {
 public:
  void Create(HWND parent, const ControlDesign& design) override;
  // Columns: names `nameWidth` wide, values `valueWidth` wide.
  void SetColumns(const std::string& nameCaption, int nameWidth,
                  const std::string& valueCaption, int valueWidth);
  int AddRow(const std::string& name, const std::string& value);
  std::string Value(const std::string& name) const;  // "" when absent
};

}  // namespace ui
