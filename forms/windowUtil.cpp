#include "forms/windowUtil.h"

#include "ui/Form.h"

std::unique_ptr<TWindowUtil> WindowUtil;

int TWindowUtil::ShowDialog(const std::function<std::unique_ptr<ui::Form>()>& makeDialog, std::any param,
                            const std::string& mode) {
  Mode = mode;
  Param = std::move(param);
  closedHere_ = false;
  std::unique_ptr<ui::Form> dialog = makeDialog();
  Form = dialog.get();
  Active = true;
  int result = ui::mrCancel;
  try {
    result = dialog->ShowModal();
  } catch (...) {
    Form = nullptr;
    Active = false;
    throw;
  }
  // Closed another way than CloseDialog (title bar, Escape): cancelled.
  if (!closedHere_) Param.reset();
  Form = nullptr;
  Active = false;
  return result;
}

void TWindowUtil::CloseDialog(ui::Form* dialog, std::any result) {
  Param = std::move(result);
  closedHere_ = true;
  ui::Form* target = dialog ? dialog : Form;
  if (target) {
    target->SetModalResult(Param.has_value() ? ui::mrOk : ui::mrCancel);
    target->Close();
  }
  Active = false;
}
