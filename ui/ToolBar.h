// Tool bar (flat, pictures 32x32, hints, drop-down buttons) and status bar.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Controls.h"
#include "ui/Menu.h"

namespace ui {

class ToolBar;

// One button; shows an action when it has one (caption, hint, enabled,
// checked follow the action).
class ToolButton : public ActionClient {
 public:
  ~ToolButton() override;
  std::string hint;
  std::function<void()> onClick;
  PopupMenu* dropDown = nullptr;  // the arrow beside the button shows it

  Action* GetAction() const { return action_; }
  UINT CommandId() const { return id_; }
  int Index() const;
  bool Enabled() const;
  void SetEnabled(bool on);
  bool Checked() const;
  void SetChecked(bool on);
  std::string Hint() const;  // the action's hint when it has one
  RECT Bounds() const;       // in the tool bar's client coordinates
  void Click();              // as the user would
  void ActionChanged() override;

 private:
  friend class ToolBar;
  ToolBar* bar_ = nullptr;
  Action* action_ = nullptr;
  UINT id_ = 0;
  bool separator_ = false;
};

class ToolBar : public TableControl {
 public:
  void Create(HWND parent, const ControlDesign& design) override;
  void SetImageList(ImageList* images);  // 32x32 pictures
  void SetButtonSize(int width, int height);  // e.g. 50 x 38
  void SetShowCaptions(bool on);

  ToolButton& AddButton(Action& action, int image, PopupMenu* dropDown = nullptr);
  ToolButton& AddButton(const std::string& hint, int image, std::function<void()> onClick,
                        PopupMenu* dropDown = nullptr);
  void AddSeparator(int width = 8);
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  ToolButton& Button(int index) const { return *buttons_.at(index); }
  ToolButton* FindByCommand(UINT id) const;
  int NaturalHeight() const;

 protected:
  bool OnCommand(WORD code, WORD id, LRESULT& result) override;
  bool OnNotify(NMHDR* header, LRESULT& result) override;

 private:
  ToolButton& Append(std::unique_ptr<ToolButton> button, int image, const std::string& caption);
  std::vector<std::unique_ptr<ToolButton>> buttons_;
  bool captions_ = false;
};

class StatusBar : public TableControl {
 public:
  void Create(HWND parent, const ControlDesign& design) override;
  // Panel widths from the left; the last one may be -1 (to the right edge).
  void SetPanels(const std::vector<int>& widths);
  int PanelCount() const { return static_cast<int>(widths_.size()); }
  void SetPanelText(int panel, const std::string& text);
  std::string PanelText(int panel) const;
  int NaturalHeight() const;

 private:
  std::vector<int> widths_{-1};
};

}  // namespace ui
