/*
 * Drives a system list view in report mode. Create turns a table row's settings bits into window
 * and extended styles. Rows are addressed by index, and each carries an intptr_t data value that
 * FindData can search. OnNotify turns selection, check, click and drag notifications into the
 * control's callbacks. InfoGrid builds on it as a headerless, read-only, two-column name/value
 * grid.
 */
#include "ui/ListView.h"

#include "ui/ImageList.h"

namespace ui {

void ListView::Create(HWND parent, const ControlDesign& design) {
  // LVS_SHAREIMAGELISTS stops the view from destroying lists given to SetImageList, so the
  // ImageList object keeps ownership.
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | LVS_REPORT | LVS_SHAREIMAGELISTS;
  if (!(design.settings & kMultiSelect)) style |= LVS_SINGLESEL;
  if (design.settings & kShowSelAlways) style |= LVS_SHOWSELALWAYS;
  if (design.settings & kNoHeader) style |= LVS_NOCOLUMNHEADER;
  if (!(design.settings & kReadOnly)) style |= LVS_EDITLABELS;
  CreateSystem(WC_LISTVIEWA, style, WS_EX_CLIENTEDGE, "", design.left, design.top, design.width, design.height, parent);
  DWORD extended = LVS_EX_INFOTIP;
  if (design.settings & kRowSelect) extended |= LVS_EX_FULLROWSELECT;
  if (design.settings & kGridLines) extended |= LVS_EX_GRIDLINES;
  if (design.settings & kCheckBoxes) extended |= LVS_EX_CHECKBOXES;
  // The mask equals the value, so only these extended bits are switched on and others keep their
  // defaults.
  Send(LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
  dragSource_ = design.settings & kDragSource;
}

void ListView::SetImageList(ImageList* smallImages) {
  Send(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(smallImages ? smallImages->Handle() : nullptr));
}

void ListView::AddColumn(const std::string& caption, int width) {
  LVCOLUMNA column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.pszText = const_cast<char*>(caption.c_str());
  column.cx = width;
  // Using the current column count as the index appends the column. The first column added becomes
  // column 0, which holds the row captions.
  column.iSubItem = ColumnCount();
  Send(LVM_INSERTCOLUMNA, column.iSubItem, reinterpret_cast<LPARAM>(&column));
}

int ListView::ColumnCount() const {
  HWND header = reinterpret_cast<HWND>(Send(LVM_GETHEADER));
  return header ? static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

int ListView::AddItem(const std::string& caption, int image, intptr_t data) {
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
  // Appends at the end. LVM_INSERTITEMA returns the new row's index, or -1 on failure.
  item.iItem = Count();
  item.pszText = const_cast<char*>(caption.c_str());
  item.lParam = static_cast<LPARAM>(data);
  item.iImage = image;  // -1 leaves the row without a picture
  return static_cast<int>(Send(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

void ListView::SetText(int row, int column, const std::string& text) {
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = const_cast<char*>(text.c_str());
  Send(LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

std::string ListView::Text(int row, int column) const {
  // Texts longer than the buffer come back cut short.
  char text[2048] = "";
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  Send(LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
  return text;
}

intptr_t ListView::Data(int row) const {
  LVITEMA item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  Send(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  return static_cast<intptr_t>(item.lParam);
}

int ListView::ImageIndex(int row) const {
  LVITEMA item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  Send(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  return item.iImage;
}

void ListView::SetImageIndex(int row, int image) {
  LVITEMA item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  item.iImage = image;
  Send(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

int ListView::Count() const { return static_cast<int>(Send(LVM_GETITEMCOUNT)); }

void ListView::Delete(int row) { Send(LVM_DELETEITEM, row); }

void ListView::Clear() { Send(LVM_DELETEALLITEMS); }

// Linear scan that returns the first row carrying that data value, or -1.
int ListView::FindData(intptr_t data) const {
  for (int row = 0, n = Count(); row < n; ++row)
    if (Data(row) == data) return row;
  return -1;
}

int ListView::Selected() const { return static_cast<int>(Send(LVM_GETNEXTITEM, -1, LVNI_SELECTED)); }

std::vector<int> ListView::SelectedRows() const {
  std::vector<int> rows;
  // Each LVM_GETNEXTITEM searches after the previous row, so rows come out ascending. The loop
  // ends when it returns -1.
  for (int row = Selected(); row >= 0; row = static_cast<int>(Send(LVM_GETNEXTITEM, row, LVNI_SELECTED)))
    rows.push_back(row);
  return rows;
}

int ListView::SelCount() const { return static_cast<int>(Send(LVM_GETSELECTEDCOUNT)); }

bool ListView::IsSelected(int row) const { return Send(LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED; }

void ListView::Select(int row, bool on) {
  LVITEMA item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  // Selecting also moves the focus mark to the row, and deselecting clears both marks.
  item.state = on ? LVIS_SELECTED | LVIS_FOCUSED : 0;
  Send(LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
  if (on) Send(LVM_ENSUREVISIBLE, row, FALSE);
}

void ListView::ClearSelection() {
  LVITEMA item{};
  item.stateMask = LVIS_SELECTED;
  // A row of -1 applies the change to every row, and state 0 clears their selection.
  Send(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
}

int ListView::Focused() const { return static_cast<int>(Send(LVM_GETNEXTITEM, -1, LVNI_FOCUSED)); }

bool ListView::Checked(int row) const {
  // The state image index lives in bits 12 to 15: 1 is unchecked, 2 is checked, and 0 means no
  // box. For example, a state of 0x2000 shifts down to 2, which reads as checked.
  return ((Send(LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

void ListView::SetChecked(int row, bool on) {
  LVITEMA item{};
  item.stateMask = LVIS_STATEIMAGEMASK;
  item.state = INDEXTOSTATEIMAGEMASK(on ? 2 : 1);
  Send(LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

int ListView::HitTest(int x, int y) const {
  LVHITTESTINFO hit{};
  hit.pt = {x, y};
  return static_cast<int>(Send(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

bool ListView::OnNotify(NMHDR* header, LRESULT&) {
  switch (header->code) {
    case LVN_ITEMCHANGED: {
      auto* change = reinterpret_cast<NMLISTVIEW*>(header);
      // Notifications without a state change, or with no single row, are swallowed without calling
      // anything.
      if (!(change->uChanged & LVIF_STATE) || change->iItem < 0) return true;
      UINT was = change->uOldState, now = change->uNewState;
      if ((was ^ now) & LVIS_SELECTED && onSelectItem) onSelectItem(change->iItem, now & LVIS_SELECTED);
      // Requiring an old state image skips the change from 0 to 1 that a new row gets in a
      // check-box list, so onCheck fires only on real toggles. For example, 0x1000 to 0x2000
      // reports checked.
      if ((was ^ now) & LVIS_STATEIMAGEMASK && (was & LVIS_STATEIMAGEMASK) && onCheck)
        onCheck(change->iItem, ((now & LVIS_STATEIMAGEMASK) >> 12) == 2);
      return true;
    }
    case NM_CLICK:
      if (onClick) onClick();
      return true;
    case NM_DBLCLK:
      if (onDblClick) onDblClick();
      return true;
    case LVN_BEGINDRAG:
      if (dragSource_) BeginDrag();
      return true;
    // Unhandled codes return false so the notification gets its default handling.
    default:
      return false;
  }
}

HIMAGELIST ListView::CreateDragImage(POINT& hotSpot) {
  const int row = Selected();
  if (row < 0) return nullptr;
  POINT upperLeft{};
  // LVM_CREATEDRAGIMAGE fills upperLeft with the row's top-left corner in client coordinates.
  auto image = reinterpret_cast<HIMAGELIST>(Send(LVM_CREATEDRAGIMAGE, row, reinterpret_cast<LPARAM>(&upperLeft)));
  if (!image) return nullptr;
  POINT at{};
  GetCursorPos(&at);
  ScreenToClient(hwnd_, &at);
  // The hot spot is the cursor's offset inside the row, so the image stays where it was grabbed.
  // With the cursor at (50,30) and the row at (4,20), the hot spot is (46,10).
  hotSpot = {at.x - upperLeft.x, at.y - upperLeft.y};
  return image;
}

// ---- InfoGrid ----------------------------------------------------------------

void InfoGrid::Create(HWND parent, const ControlDesign& design) {
  // Works on a copy, so the caller's table row stays unchanged while the grid settings are forced
  // on.
  ControlDesign grid = design;
  grid.settings |= kNoHeader | kGridLines | kRowSelect | kReadOnly;
  ListView::Create(parent, grid);
}

// Deletes every existing column first, so calling this again replaces the pair instead of adding a
// second one.
void InfoGrid::SetColumns(const std::string& nameCaption, int nameWidth, const std::string& valueCaption,
                          int valueWidth) {
  while (ColumnCount() > 0) Send(LVM_DELETECOLUMN, 0);
  AddColumn(nameCaption, nameWidth);
  AddColumn(valueCaption, valueWidth);
}

int InfoGrid::AddRow(const std::string& name, const std::string& value) {
  int row = AddItem(name);
  // The value goes into column 1, the second column.
  SetText(row, 1, value);
  return row;
}

// Returns the value of the first row whose name matches. A missing name gives "", the same as an
// empty value.
std::string InfoGrid::Value(const std::string& name) const {
  for (int row = 0, n = Count(); row < n; ++row)
    if (Text(row, 0) == name) return Text(row, 1);
  return "";
}

}  // namespace ui
