// The dialog host: opens the program's edit dialogs modally and carries the
// edited object in and out of them.
//
// ShowDialog sets Mode and Param, makes the dialog (which reads them while it
// is made), shows it modally and frees it. The dialog ends itself through
// CloseDialog with the edited object (OK) or none (Cancel); closing it by its
// title bar counts as Cancel. The caller reads Param afterwards.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>

namespace ui {
class Form;
}

class TWindowUtil {
 public:
  std::any Param;    // the object handed in and out; empty = cancelled
  std::string Mode;  // "Add" or "Modify"
  std::string Text;  // the text handed into and out of the rename dialog
  ui::Form* Form = nullptr;  // the dialog shown last, while it is open
  bool Active = false;       // a dialog opened here is open

  // The typed object in Param, or nullptr when it is empty or of another type.
  template <class T>
  T* ParamAs() const {
    auto* held = std::any_cast<T*>(&Param);
    return held ? *held : nullptr;
  }

  // Returns the dialog's modal result.
  int ShowDialog(const std::function<std::unique_ptr<ui::Form>()>& makeDialog, std::any param,
                 const std::string& mode);
  template <class TDialog>
  int ShowDialog(std::any param, const std::string& mode) {
    return ShowDialog([] { return std::unique_ptr<ui::Form>(std::make_unique<TDialog>()); }, std::move(param),
                      mode);
  }

  // Shows TDialog on `record` in `mode` and empties Param again; the edited
  // record (the dialog writes into the one handed in) or nullptr when the
  // user cancelled.
  template <class TDialog, class T>
  T* EditInDialog(T* record, const std::string& mode) {
    ShowDialog<TDialog>(record, mode);
    T* edited = ParamAs<T>();
    Param.reset();
    return edited;
  }

  // Ends the dialog (nullptr: Form) with the result in Param.
  void CloseDialog(ui::Form* dialog, std::any result);

 private:
  bool closedHere_ = false;
};

// Made at start-up, freed at shut-down.
extern std::unique_ptr<TWindowUtil> WindowUtil;
