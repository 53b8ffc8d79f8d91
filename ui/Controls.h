// The plain controls of the forms. Each is created by its form from a table
// row (Form::CreateControls / Form::Add) and reached by its design name.
#pragma once

#include <string>
#include <vector>

#include "ui/Form.h"
#include "ui/Window.h"

namespace ui {

class ImageList;

// Every control: the form calls Create with its row and parent window.
class TableControl : public Control {
 public:
  virtual void Create(HWND parent, const ControlDesign& design) = 0;
};

class Label : public TableControl {
 public:
  void Create(HWND parent, const ControlDesign& design) override;
  int CaptionWidth() const override;
};

class Button : public TableControl {
 public:
  // Clicking sets the form's ModalResult when this is not mrNone.
  int modalResult = mrNone;
  void Create(HWND parent, const ControlDesign& design) override;
  void Click();  // as the user would
  int CaptionWidth() const override;
 protected:
  bool OnCommand(WORD code, WORD id, LRESULT& result) override;
};

class Edit : public TableControl {
 public:
  std::function<void()> onChange;
  void Create(HWND parent, const ControlDesign& design) override;
  void SetReadOnly(bool on);
  void SelectAll();
 protected:
  bool OnCommand(WORD code, WORD id, LRESULT& result) override;
};

class CheckBox : public TableControl {
 public:
  void Create(HWND parent, const ControlDesign& design) override;
  bool Checked() const;
  void SetChecked(bool on);  // does not fire onClick
  void Click();
  int CaptionWidth() const override;
 protected:
  bool OnCommand(WORD code, WORD id, LRESULT& result) override;
};

class RadioButton : public CheckBox {
 public:
  void Create(HWND parent, const ControlDesign& design) override;
};

class ComboBox : public TableControl {
 public:
  std::function<void()> onChange;  // selection (or simple-style text) changed
  void Create(HWND parent, const ControlDesign& design) override;
  int Add(const std::string& text);
  void Clear();
  int Count() const;
  int ItemIndex() const;
  void SetItemIndex(int index);
  std::string ItemText(int index) const;
 protected:
  bool OnCommand(WORD code, WORD id, LRESULT& result) override;
};

// Containers take children from the table rows naming them as parent. A
// group box paints its inside in its container's colour and passes its
// children's notifications and colour questions on to the form.
class GroupBox : public TableControl {
 public:
  void Create(HWND parent, const ControlDesign& design) override;
 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
};

enum class Bevel { None, Raised, Lowered };

class Panel : public TableControl {
 public:
  void Create(HWND parent, const ControlDesign& design) override;
  void SetBevel(Bevel bevel);
 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  Bevel bevel_ = Bevel::Raised;
};

// Docked beside the control it resizes (the nearest earlier sibling docked to
// the same edge); dragging it changes that control's width or height.
class Splitter : public TableControl {
 public:
  int minSize = 30;
  std::function<void()> onMoved;
  void Create(HWND parent, const ControlDesign& design) override;
  Control* Target() const;
 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
 private:
  int dragStart_ = -1, startSize_ = 0;
};

class Page : public Panel {
 public:
  std::string caption;  // the design caption: the page's tab text
  void Create(HWND parent, const ControlDesign& design) override;
};

// A page control without tabs: the page is chosen in code.
class PageList : public TableControl {
 public:
  std::function<void()> onChange;
  void Create(HWND parent, const ControlDesign& design) override;
  virtual void AddPage(Page& page);  // the form adds Page rows naming this list
  int PageCount() const { return static_cast<int>(pages_.size()); }
  Page& PageAt(int index) const { return *pages_.at(index); }
  int ActivePage() const { return active_; }
  virtual void SetActivePage(int index);  // fires onChange when it changes
 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
 private:
  std::vector<Page*> pages_;
  int active_ = -1;
};

// A page list with a real tab (SysTabControl32) per page, captioned with the
// page's design caption; the user picks the page by its tab.
class PageControl : public PageList {
 public:
  void Create(HWND parent, const ControlDesign& design) override;
  void AddPage(Page& page) override;
  void SetActivePage(int index) override;
  HWND Tabs() const { return tabs_; }
 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
 private:
  void PlacePages();
  HWND tabs_ = nullptr;
};

// The slider: range 0-100 unless changed, step 1.
class TrackBar : public TableControl {
 public:
  std::function<void()> onChange;  // the user moved it
  std::function<void()> onClick;   // the user let it go (click or end of drag)
  void Create(HWND parent, const ControlDesign& design) override;
  int Position() const;
  void SetPosition(int value);  // no events
  void SetRange(int low, int high);
  int Max() const;
 protected:
  bool OnScroll(WORD code, LRESULT& result) override;
};

// The common control's progress bar, range 0-100.
class ProgressBar : public TableControl {
 public:
  void Create(HWND parent, const ControlDesign& design) override;
  int Position() const;
  void SetPosition(int percent);
};

// A picture (bitmap or icon), clickable.
class Image : public TableControl {
 public:
  void Create(HWND parent, const ControlDesign& design) override;
  void SetBitmap(HBITMAP bitmap);  // not owned
  void SetIcon(HICON icon);        // not owned
  void SetPicture(ImageList* list, int index);
 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  virtual void Paint(HDC dc, const RECT& client);
  HBITMAP bitmap_ = nullptr;
  HICON icon_ = nullptr;
  ImageList* list_ = nullptr;
  int index_ = -1;
};

// Class "TFlatButton": picture and caption, flat until the mouse is over it.
class FlatButton : public Image {
 public:
  int modalResult = mrNone;
  void Create(HWND parent, const ControlDesign& design) override;
  void Click();
  int CaptionWidth() const override;
 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void Paint(HDC dc, const RECT& client) override;
  bool hot_ = false, pressed_ = false;
};

// A picture that changes while the mouse is over it and while it is pressed.
class HoverImage : public Image {
 public:
  void Create(HWND parent, const ControlDesign& design) override;
  void SetHoverPicture(ImageList* list, int index);
  // Shown while the left button is held on it (same list as the hover picture).
  void SetPressedPicture(ImageList* list, int index);
 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void Paint(HDC dc, const RECT& client) override;
  int hoverIndex_ = -1, pressedIndex_ = -1;
  bool hot_ = false, pressed_ = false;
};

}  // namespace ui
