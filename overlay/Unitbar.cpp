// The shortcut bar shown over a Flash movie in the browser.
#include "overlay/Unitbar.h"

#include "catalogue/addFlashUrl.h"
#include "catalogue/delegate.h"
#include "discovery/browserWindow.h"
#include "forms/appServices.h"
#include "overlay/overlayPictures.h"
#include "overlay/overlayRules.h"

using namespace ui;

// Set by Build and cleared by the destructor only while it still points at this bar. The hook
// window checks it before there is any bar to show.
Tstashbar* stashbar = nullptr;

namespace {

// Positions inside the 74 x 26 bar. The background fills the whole bar, and btn_snap starts
// hidden, so only the two picture buttons show over it.
const ControlDesign kLayout[] = {
    {"Image1", Kind::Image, 0, 0, 74, 26},
    {"btnSaveCat", Kind::HoverImage, 23, 8, 15, 14},
    {"btnOption", Kind::HoverImage, 48, 7, 16, 16},
    {"btn_snap", Kind::FlatButton, 80, 5, 22, 19, "", kHidden},
};

constexpr int kBarWidth = 74, kBarHeight = 26;
constexpr WPARAM kMoveByCaption = 0xF012;

// A caption with "&" shows the "&" itself, not an access key.
std::string MenuText(const std::string& caption) {
  // Each "&" is doubled, so "A & B" becomes "A && B", which the menu draws as a single "&".
  std::string text;
  for (char c : caption) {
    text += c;
    if (c == '&') text += '&';
  }
  return text;
}

}  // namespace

void DragByCaption(HWND window) {
  // Capture is released first, so that no control keeps the mouse; the system command that follows
  // then moves the window with the pointer.
  ReleaseCapture();
  SendMessageA(window, WM_SYSCOMMAND, kMoveByCaption, 0);
}

Tstashbar::Tstashbar(TAppServices& app) : app_(app) { Build(); }

void Tstashbar::Build() {
  FormArgs args;
  args.className = kStashbarClass;
  args.caption = "stashbar";
  args.border = Border::None;
  args.position = Position::Designed;
  args.stayOnTop = true;
  args.showHints = true;
  args.width = kBarWidth;
  args.height = kBarHeight;
  // With the desktop as owner, the bar stands apart from the main window.
  args.owner = GetDesktopWindow();
  Create(args);
  CreateControls(kLayout);
  // The pointer is published only once the controls exist, because the hook window uses the bar
  // through it.
  stashbar = this;

  Image& background = Image1();
  background.SetPicture(&overlay::BarBackgroundPicture(), 0);
  background.SetHint("Reelkeep");
  // The background lies under the buttons; it must not paint over them.
  background.SetStyle(background.Style() | WS_CLIPSIBLINGS);
  // Dragging with the left button on the background moves the whole bar. The buttons lie above it
  // and keep their own clicks.
  background.onMouseMove = [this](unsigned keys, int, int) { Image1MouseMove(keys); };
  btn_snap().SetHint("Option");

  struct Button {
    HoverImage& image;
    ImageList& pictures;
  };
  // Each button gets its three pictures from its list by index. It is then raised to the top of
  // the z-order, so the background, created first, does not cover it.
  for (const Button& b : {Button{btnSaveCat(), overlay::SaveButtonPictures()},
                          Button{btnOption(), overlay::OptionButtonPictures()}}) {
    b.image.SetPicture(&b.pictures, overlay::Normal);
    b.image.SetHoverPicture(&b.pictures, overlay::Hover);
    b.image.SetPressedPicture(&b.pictures, overlay::Pressed);
    SetWindowPos(b.image.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  btnSaveCat().onClick = [this] { ShowCategoryMenu(); };
  btnOption().onClick = [this] { btnOptionClick(); };
  // The bar is the size of its background picture.
  SetBounds(Left(), Top(), kBarWidth, kBarHeight);
}

Tstashbar::~Tstashbar() {
  if (stashbar == this) stashbar = nullptr;
  Destroy();
}

void Tstashbar::MakeAgainIfGone() {
  // A browser window that held the bar as a child can destroy it. The control objects still refer
  // to the dead windows, so they are forgotten before Build creates everything again and sets
  // stashbar.
  if (hwnd()) return;
  ForgetControls();
  Build();
}

void Tstashbar::SetChildStyle(bool child) {
  // All three styles are cleared before one is set, so the bar never carries WS_CHILD and WS_POPUP
  // together, nor a caption.
  LONG_PTR style = Style() & ~(WS_POPUP | WS_CHILD | WS_CAPTION);
  SetStyle(style | (child ? WS_CHILD : WS_POPUP));
}

void Tstashbar::ShowOnMovie(HWND movieWindow, const std::string& movieUrl) {
  // The child style is set before SetParent, so (15, 15) is measured from the top-left of the
  // movie window's client area.
  SetChildStyle(true);
  SetParent(hwnd(), movieWindow);
  MovieUrl = movieUrl;
  SetWindowPos(hwnd(), HWND_TOP, 15, 15, kBarWidth, kBarHeight, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void Tstashbar::HideOnDesktop() {
  ShowWindow(hwnd(), SW_HIDE);
  // Only a bar that really is a child is given back; a bar already on the desktop is just hidden.
  if (GetParent(hwnd()) && (Style() & WS_CHILD)) {
    SetParent(hwnd(), nullptr);
    SetChildStyle(false);
  }
}

void Tstashbar::ShowCategoryMenu() {
  // A fresh menu each time: categories changed meanwhile show at once.
  popupMenu1_ = std::make_unique<PopupMenu>();
  std::vector<TCategoryObject> categories;
  // Without a category list the menu still holds Downloaded and the Save to entry.
  if (CategoryList)
    for (const auto& category : *CategoryList) categories.push_back(*category);
  for (const CategoryMenuEntry& entry : CategoryMenuEntries(categories)) {
    if (entry.caption == "-") {
      popupMenu1_->AddSeparator();
      continue;
    }
    // The entry is captured by value, because the vector the loop reads is gone by the time the
    // item is clicked.
    popupMenu1_->Add(MenuText(entry.caption), [this, entry] { CatMenuClick(entry.caption, entry.tag); });
  }
  // The menu opens at the save button's bottom-left corner, converted from the bar's client
  // coordinates to the screen.
  RECT button = btnSaveCat().Bounds();
  POINT at{button.left, button.bottom};
  ClientToScreen(hwnd(), &at);
  popupMenu1_->Popup(at.x, at.y, hwnd());
}

std::string Tstashbar::ComposeMovieUrl() const {
  std::string page;
  // The browser's current address is the base against which a relative movie address is resolved.
  getBrowserAddress(page);
  return ::ComposeMovieUrl(MovieUrl, page);
}

void Tstashbar::CatMenuClick(const std::string& caption, int32_t tag) {
  const std::string url = ComposeMovieUrl();
  // Any caption other than Save to queues the movie under the entry's tag, without a file name.
  if (caption != kSaveToCaption) {
    app_.FileAddresses({{url, tag, ""}});
    return;
  }
  std::string fileName = FileNameFromUrl(url);
  // The proposed file name comes from the address. The movie is filed as downloaded, under the
  // chosen name, only when the user confirms the dialog.
  if (GetDialogs().SaveFile(fileName, "*.swf (flash files)|*.swf", "swf"))
    app_.FileAddresses({{url, kDownloadedCategoryId, fileName}});
}

void Tstashbar::Image1MouseMove(unsigned keys) {
  if (keys & MK_LBUTTON) DragByCaption(hwnd());
}

void Tstashbar::btnOptionClick() { app_.ShowOptions(); }
