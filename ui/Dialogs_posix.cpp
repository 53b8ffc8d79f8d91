// Native build: there is nobody to ask, so every question is declined.
#include "ui/Dialogs.h"

namespace ui {

bool Dialogs::AskYesNo(const std::string&, const std::string&) { return false; }

void Dialogs::ShowMessage(const std::string&) {}

}  // namespace ui
