// Native build: there is nobody to ask, so every question is declined.
#include "ui/Dialogs.h"

namespace ui {

bool Dialogs::AskYesNo(const std::string&, const std::string&) { return false; }

void Dialogs::ShowMessage(const std::string&) {}

void Dialogs::ShowInfo(const std::string&, const std::string&) {}

void Dialogs::ShowError(const std::string&) {}

bool Dialogs::OpenFile(std::string&, const std::string&, const std::string&) { return false; }

bool Dialogs::SaveFile(std::string&, const std::string&, const std::string&, const std::string&) {
  return false;
}

bool Dialogs::BrowseFolder(std::string&, const std::string&) { return false; }

bool Dialogs::ShellOpen(const std::string&, const std::string&, int) { return false; }

}  // namespace ui
