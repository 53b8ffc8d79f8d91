// Every question and message box of the program goes through one replaceable
// Dialogs object, so that tests can script the answers and record the texts.
#pragma once

#include <string>

namespace ui {

// The default bodies show the real dialogs on Windows; in the native build
// questions answer No, file dialogs cancel and messages go nowhere. A replacement overrides only
// what it needs.
class Dialogs {
 public:
  virtual ~Dialogs();

  // A modal question with the buttons Yes and No; true for Yes.
  virtual bool AskYesNo(const std::string& text, const std::string& caption);

  // A plain information box captioned with the application title.
  virtual void ShowMessage(const std::string& text);

  // An information box with its own caption and no owner window.
  virtual void ShowInfo(const std::string& text, const std::string& caption);
  // An error box captioned with the application title.
  virtual void ShowError(const std::string& text);

  // File dialogs. `filter` is "description|pattern|description|pattern",
  // e.g. "*.swf  (flash files)|*.swf". `path` holds the proposed name on entry
  // and the chosen full path on return; false when cancelled.
  virtual bool OpenFile(std::string& path, const std::string& filter, const std::string& title = "");
  virtual bool SaveFile(std::string& path, const std::string& filter, const std::string& defaultExt = "",
                        const std::string& title = "");
  // Folder browse; `folder` as for the file dialogs.
  virtual bool BrowseFolder(std::string& folder, const std::string& title);
  // Hands a document, program or folder to the shell with the verb "open";
  // `show` is a SW_ value (1 = normal, 3 = maximised). True when started.
  virtual bool ShellOpen(const std::string& file, const std::string& parameters = "", int show = 1);
};

// Installs the object every caller reaches through GetDialogs; nullptr puts
// the default back. The caller keeps ownership.
void SetDialogs(Dialogs* dialogs);
Dialogs& GetDialogs();

// Caption of ShowMessage; "Reelkeep" until the program sets its title.
void SetApplicationTitle(const std::string& title);
std::string ApplicationTitle();

}  // namespace ui
