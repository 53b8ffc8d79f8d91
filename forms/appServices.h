// What the program's windows ask of the application. The main form implements
// it and the program's entry hands it to each window it makes, so no window
// reaches up to the main form; tests hand a window a fake.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "catalogue/addFlashUrl.h"

namespace ui {
class Form;
class PopupMenu;
}  // namespace ui

class TAppServices {
 public:
  virtual ~TAppServices() = default;

  // Files the addresses as queued items, then refreshes the item list and
  // wakes the download queue, once for all of them.
  virtual void FileAddresses(const std::vector<TAddressToFile>& addresses) = 0;
  // A window stored items itself: the item list shows them.
  virtual void ItemsChanged() = 0;
  // The first panel of the main window's status bar.
  virtual void ShowStatus(const std::string& text) = 0;
  // The options dialog.
  virtual void ShowOptions() = 0;
  // A modal window opened or closed; while open, the main window brings it
  // to the front after itself.
  virtual void ModalOpened(HWND window) = 0;
  virtual void ModalClosed(HWND window) = 0;
  // The tray icon's menu, which the hanging window offers too.
  virtual ui::PopupMenu& TrayMenu() = 0;
};

// Shows a form modally, known to the application as open meanwhile; its
// modal result.
int ShowModalFor(TAppServices& app, ui::Form& form);
