// Every question and message box of the program goes through one replaceable
// Dialogs object, so that tests can script the answers and record the texts.
#pragma once

#include <string>

namespace ui {

// The default bodies show the real dialogs on Windows; in the native build
// questions answer No and messages go nowhere. A replacement overrides only
// what it needs.
class Dialogs {
 public:
  virtual ~Dialogs();

  // A modal question with the buttons Yes and No; true for Yes.
  virtual bool AskYesNo(const std::string& text, const std::string& caption);

  // A plain information box captioned with the application title.
  virtual void ShowMessage(const std::string& text);
};

// Installs the object every caller reaches through GetDialogs; nullptr puts
// the default back. The caller keeps ownership.
void SetDialogs(Dialogs* dialogs);
Dialogs& GetDialogs();

// Caption of ShowMessage; "Reelkeep" until the program sets its title.
void SetApplicationTitle(const std::string& title);
std::string ApplicationTitle();

}  // namespace ui
