// The hanging window: the small square that stays on the desktop.
#include "overlay/miniwinUnit.h"

#include "catalogue/delegate.h"
#include "forms/appServices.h"
#include "overlay/Unitbar.h"
#include "overlay/overlayPictures.h"

using namespace ui;

// Set once the controls exist, and cleared by the destructor only while it still points here.
TMiniForm* MiniForm = nullptr;

namespace {
// The panel fills the form and the image fills the panel, so the whole 40 x 40 square shows the
// picture.
const ControlDesign kLayout[] = {
    {"Panel1", Kind::Panel, 0, 0, 40, 40, "", kBevelNone, "", Align::Client},
    {"Image1", Kind::Image, 0, 0, 40, 40, "", 0, "Panel1", Align::Client},
};
}  // namespace

TMiniForm::TMiniForm(TAppServices& app) {
  FormArgs args;
  args.className = "TMiniForm";
  args.caption = "reelkeep";
  args.border = Border::ToolWindow;  // no task-bar button
  args.position = Position::Designed;
  args.left = kMiniFormLeft;
  args.top = kMiniFormTop;
  args.width = args.height = kMiniFormSize;
  args.stayOnTop = true;
  args.color = RGB(0, 0, 0);
  // Parented to the desktop: not owned by the main window, so it stays when that hides.
  args.owner = GetDesktopWindow();
  Create(args);
  // Caption and sizing frame are removed; the frame change takes effect through SWP_FRAMECHANGED
  // below.
  SetStyle((Style() & ~WS_CAPTION & ~WS_THICKFRAME) | WS_POPUP);
  SetWindowLongPtrA(hwnd(), GWL_EXSTYLE, GetWindowLongPtrA(hwnd(), GWL_EXSTYLE) | WS_EX_LAYERED | WS_EX_TOOLWINDOW);
  // Alpha 150 of 255 draws the square at about 59% opacity.
  SetLayeredWindowAttributes(hwnd(), 0, kMiniFormAlpha, LWA_ALPHA);
  // Topmost keeps it above normal windows; SWP_NOACTIVATE leaves the focus where it was.
  SetWindowPos(hwnd(), HWND_TOPMOST, kMiniFormLeft, kMiniFormTop, kMiniFormSize, kMiniFormSize,
               SWP_NOACTIVATE | SWP_FRAMECHANGED);
  CreateControls(kLayout);
  MiniForm = this;

  Panel1().SetColor(RGB(0, 0, 0));
  Image1().SetPicture(&overlay::HangingWindowPicture(), 0);
  Image1().SetHint("Reelkeep");
  // The panel and the image both take the drag and the tray menu, because either may be under the
  // pointer.
  for (Control* part : {static_cast<Control*>(&Panel1()), static_cast<Control*>(&Image1())}) {
    part->onMouseMove = [this](unsigned keys, int, int) {
      if (keys & MK_LBUTTON) DragByCaption(hwnd());
    };
    part->popupMenu = &app.TrayMenu();
  }
  Image1().onDblClick = [this] { Image1DblClick(); };
  FormCreate();
}

TMiniForm::~TMiniForm() {
  if (MiniForm == this) MiniForm = nullptr;
  Destroy();
}

void TMiniForm::FormCreate() {
  // Only the size changes. With the option off the window is 0 x 0, so when the main window shows
  // it, it covers no pixels.
  int size = kMiniFormSize;
  // Off: even when the main window shows it, it takes no room on screen.
  if (AppOptions && !AppOptions->b_show_miniwin) size = 0;
  SetWindowPos(hwnd(), nullptr, 0, 0, size, size, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMiniForm::ShowAsOption(bool on) {
  // The size goes back to 40 x 40 first, undoing a 0 x 0 from FormCreate, before the window is
  // shown or hidden.
  SetWindowPos(hwnd(), nullptr, 0, 0, kMiniFormSize, kMiniFormSize, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (on)
    ShowOnTop();
  else
    ShowWindow(hwnd(), SW_HIDE);
}

void TMiniForm::ShowOnTop() {
  SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void TMiniForm::Image1DblClick() {
  Form* main = App().MainForm();
  if (!main) return;
  // Does nothing unless the program is minimised or its main window is iconic.
  if (!App().Minimized() && !IsIconic(main->hwnd())) return;
  // The application is restored first, then the main window, which is then brought to the front
  // and activated.
  App().Restore();
  ShowWindow(main->hwnd(), SW_RESTORE);
  SetForegroundWindow(main->hwnd());
  SetActiveWindow(main->hwnd());
}

void SetHangingWindowShown(bool on) {
  if (!AppOptions) return;
  // Without a window the option still takes effect, because FormCreate reads it when the window is
  // next created.
  AppOptions->b_show_miniwin = on;
  if (MiniForm) MiniForm->ShowAsOption(on);
  OptionsDelegate->SaveOptions(*AppOptions);
}
