// Notices on Windows: the window toolkit's popup near the task bar, made once
// with the logger (10 s, 300 x 80, stacking) and freed with it.
#include <memory>

#include "catalogue/delegate.h"
#include "ui/NoticePopup.h"

TEventLogger::ShowNotice DefaultShowNotice() {
  auto popup = std::make_shared<ui::NoticePopup>();
  popup->timeoutMs = 10000;
  popup->width = 300;
  popup->height = 80;
  popup->cascade = true;
  return [popup](const std::string& title, const std::string& text) { popup->Show(title, text); };
}
