#include "forms/appServices.h"

#include "ui/Form.h"

int ShowModalFor(TAppServices& app, ui::Form& form) {
  // Closed again however the modal loop ends.
  struct Open {
    TAppServices& app;
    HWND window;
    ~Open() { app.ModalClosed(window); }
  } open{app, form.hwnd()};
  app.ModalOpened(open.window);
  return form.ShowModal();
}
