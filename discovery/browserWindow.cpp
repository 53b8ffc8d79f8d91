/*
 * Finds a browser window by class name, then reads its address bar by walking a fixed chain of
 * child window classes and sending WM_GETTEXT into a 256-byte buffer.
 */
#include "discovery/browserWindow.h"

#include "discovery/textHelpers.h"

HWND findBrowserWindow() {
  // FindWindow goes through top-level windows in Z order.
  if (HWND browser = FindWindowA("IEFrame", nullptr)) return browser;
  return FindWindowA("CabinetWClass", nullptr);
}

void getBrowserAddress(std::string& address) {
  address.clear();
  HWND window = findBrowserWindow();
  // Each step takes the first child of the window before it with that class; a missing link at any
  // depth leaves the address empty.
  for (const char* className : {"WorkerW", "ReBarWindow32", "ComboBoxEx32", "ComboBox", "Edit"}) {
    if (!window) return;
    window = FindWindowExA(window, nullptr, className, nullptr);
  }
  if (!window) return;
  char text[256] = {};
  SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  address = text;
}

void getBrowserBaseUrl(std::string& address) {
  getBrowserAddress(address);
  address = baseUrlOf(address);
}
