// The shortcut bar: a small borderless window the hook window places in the
// top-left corner of a Flash movie in the browser. Its save button files the
// movie into a category in two clicks; its options button opens the options.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/Toolkit.h"

class TAppServices;

inline constexpr const char* kStashbarClass = "Tstashbar";

class Tstashbar : public ui::Form {
 public:
  // Created hidden, with the desktop as its parent; files movies and opens
  // the options through `app`.
  explicit Tstashbar(TAppServices& app);
  ~Tstashbar() override;

  // The movie's address as its control reports it, without its query part.
  std::string MovieUrl;

  // Shows the bar as a child of a movie's window at (15, 15).
  void ShowOnMovie(HWND movieWindow, const std::string& movieUrl);
  // Hides the bar and gives it back to the desktop.
  void HideOnDesktop();
  // A browser window closed while the bar was its child takes the bar with
  // it; the bar is then made again, hidden, on the desktop.
  void MakeAgainIfGone();

  // Rebuilds PopupMenu1 from CategoryList and pops it up under btnSaveCat.
  void ShowCategoryMenu();
  // The absolute address of MovieUrl against the browser's page.
  std::string ComposeMovieUrl() const;
  // Every entry of the category menu: a category queues the movie there,
  // "Save to ..." asks for a file first.
  void CatMenuClick(const std::string& caption, int32_t tag);

  ui::Image& Image1() const { return Get<ui::Image>("Image1"); }
  ui::HoverImage& btnSaveCat() const { return Get<ui::HoverImage>("btnSaveCat"); }
  ui::HoverImage& btnOption() const { return Get<ui::HoverImage>("btnOption"); }
  ui::FlatButton& btn_snap() const { return Get<ui::FlatButton>("btn_snap"); }
  // The category menu last built; null before the first press.
  ui::PopupMenu* PopupMenu1() { return popupMenu1_.get(); }

 private:
  void Build();
  void Image1MouseMove(unsigned keys);
  void btnOptionClick();
  // Window styles of a top-level pop-up or of a child of a movie's window.
  void SetChildStyle(bool child);

  TAppServices& app_;
  std::unique_ptr<ui::PopupMenu> popupMenu1_;
};

// The bar while it exists.
extern Tstashbar* stashbar;

// Releases the mouse and lets the window follow it, as dragging its caption
// would; both overlay windows are dragged this way.
void DragByCaption(HWND window);
