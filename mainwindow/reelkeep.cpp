// reelkeep.exe: one instance per session; the catalogue is opened before
// anything else, the windows are made in a fixed order, and everything is
// freed in reverse when the main window has closed.
#include <windows.h>

#include <cstring>
#include <memory>

#include "catalogue/catalogue.h"
#include "catalogue/delegate.h"
#include "common/resourceIds.h"
#include "forms/windowUtil.h"
#include "mainwindow/crashLog.h"
#include "mainwindow/mainUnit.h"
#include "overlay/Unitbar.h"
#include "overlay/hook_app.h"
#include "overlay/miniwinUnit.h"
#include "ui/Application.h"

namespace {

constexpr const char* kInstanceMutex = "reelkeep 4.5";

// Module start-up and shut-down: the catalogue, its facades and notices, and
// the dialog host live as long as the process.
struct ProcessObjects {
  ProcessObjects() {
    StartDelegates(catalogue);
    WindowUtil = std::make_unique<TWindowUtil>();
  }
  ~ProcessObjects() {
    WindowUtil.reset();
    StopDelegates();
  }

  TCatalogue catalogue{InstalledCatalogueFileName(), CataloguePassword()};
};

// Exactly "-mini" as the first argument starts hidden in the tray.
bool StartHidden() { return __argc > 1 && std::strcmp(__argv[1], "-mini") == 0; }

void LogToCrashFile(const ui::ExceptionInfo& error) {
  AppendCrashEntry(ProgramFolder() + "err.log", error.className, error.message);
}

int RunFirstInstance() {
  ui::Application& app = ui::App();
  app.Initialize();
  app.onException = LogToCrashFile;
  app.SetIcon(LoadIconA(app.Module(), MAKEINTRESOURCEA(IDI_REELKEEP)));
  app.SetTitle("Reelkeep");
  int result = 0;
  app.Guard([&] {
    TMainForm mainForm(StartHidden());
    Tstashbar stashbar(mainForm);
    THookappForm hookWindow;
    TMiniForm hangingWindow(mainForm);
    // The main window was shown while it was made, before the hanging window existed.
    if (mainForm.Visible()) hangingWindow.ShowOnTop();
    result = app.Run();
  });
  return result;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::unique_ptr<ProcessObjects> objects;
  try {
    objects = std::make_unique<ProcessObjects>();
  } catch (...) {
    // A catalogue that cannot be opened ends the program; the reason goes to the crash log.
    const ui::ExceptionInfo error = ui::DescribeException(std::current_exception());
    AppendCrashEntry(ProgramFolder() + "err.log", error.className, error.message);
    return 1;
  }
  HANDLE instance = CreateMutexA(nullptr, FALSE, kInstanceMutex);
  const bool first = instance && GetLastError() != ERROR_ALREADY_EXISTS;
  const int result = first ? RunFirstInstance() : 0;
  if (instance) CloseHandle(instance);
  return result;
}
