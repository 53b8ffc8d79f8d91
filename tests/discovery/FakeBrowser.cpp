#include "tests/discovery/FakeBrowser.h"

#include <commctrl.h>

#include <stdexcept>

namespace discoverytest {

namespace {

// The browser's own classes are plain windows here; the bars are the real
// common controls.
void registerPlainClass(const char* name) {
  WNDCLASSA existing;
  if (GetClassInfoA(GetModuleHandleA(nullptr), name, &existing)) return;
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = name;
  if (!RegisterClassA(&windowClass)) throw std::runtime_error(std::string("RegisterClass failed: ") + name);
}

HWND child(HWND parent, const char* className, DWORD style = 0) {
  HWND window = CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 600, 200, parent, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  if (!window) throw std::runtime_error(std::string("CreateWindow failed: ") + className);
  return window;
}

}  // namespace

FakeBrowser::FakeBrowser(const std::string& address, const char* frameClass) {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_COOL_CLASSES | ICC_USEREX_CLASSES};
  InitCommonControlsEx(&controls);
  registerPlainClass(frameClass);
  registerPlainClass("WorkerW");
  frame_ = CreateWindowExA(0, frameClass, "Fake browser", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  if (!frame_) throw std::runtime_error("CreateWindow failed: browser frame");
  HWND rebar = child(child(frame_, "WorkerW"), REBARCLASSNAMEA);
  HWND comboEx = child(rebar, WC_COMBOBOXEXA, CBS_DROPDOWN);
  edit_ = reinterpret_cast<HWND>(SendMessageA(comboEx, CBEM_GETEDITCONTROL, 0, 0));
  if (!edit_) throw std::runtime_error("ComboBoxEx32 has no edit window");
  SendMessageA(edit_, EM_LIMITTEXT, 0, 0);
  SendMessageA(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(address.c_str()));
}

FakeBrowser::~FakeBrowser() { DestroyWindow(frame_); }

void FakeBrowser::bringToFront() const {
  SetWindowPos(frame_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace discoverytest
