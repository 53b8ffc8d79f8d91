// The application as a window under test sees it: addresses are filed into
// the catalogue as the main form files them, everything else is recorded.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "forms/appServices.h"
#include "ui/Menu.h"

namespace testsupport {

class FakeAppServices : public TAppServices {
 public:
  void FileAddresses(const std::vector<TAddressToFile>& addresses) override {
    FileFlashUrls(addresses);
    filed.insert(filed.end(), addresses.begin(), addresses.end());
  }
  void ItemsChanged() override { ++itemsChanged; }
  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  void ShowOptions() override { ++optionsShown; }
  void ModalOpened(HWND window) override { openModals.push_back(window); }
  void ModalClosed(HWND window) override { std::erase(openModals, window); }
  ui::PopupMenu& TrayMenu() override { return trayMenu; }

  std::vector<TAddressToFile> filed;
  int itemsChanged = 0;
  std::vector<std::string> statuses;
  int optionsShown = 0;
  std::vector<HWND> openModals;
  ui::PopupMenu trayMenu;
};

}  // namespace testsupport
