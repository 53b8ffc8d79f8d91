// The hanging window: a small half-transparent square, always on top, that
// stays on the desktop while the program sits in the tray. Double-click
// brings the program back, right-click opens the tray menu, left-drag moves it.
#pragma once

#include "ui/Toolkit.h"

class TAppServices;

class TMiniForm : public ui::Form {
 public:
  // Created hidden at 615, 170; 40 x 40, or 0 x 0 while the option is off.
  // Its right-click menu is the application's tray menu.
  explicit TMiniForm(TAppServices& app);
  ~TMiniForm() override;

  // The option's effect: 40 x 40, visible exactly when `on`.
  void ShowAsOption(bool on);
  // Visible and in front (whatever its size); the main window's showing calls it.
  void ShowOnTop();
  // Restores the program when it is minimised; nothing otherwise.
  void Image1DblClick();

  ui::Panel& Panel1() const { return Get<ui::Panel>("Panel1"); }
  ui::Image& Image1() const { return Get<ui::Image>("Image1"); }

 private:
  void FormCreate();
};

inline constexpr int kMiniFormLeft = 615, kMiniFormTop = 170, kMiniFormSize = 40;
inline constexpr BYTE kMiniFormAlpha = 150;

// The hanging window while it exists.
extern TMiniForm* MiniForm;

// The option b_show_miniwin, put into effect and saved.
void SetHangingWindowShown(bool on);
