// The browser window the user is looking at and the address in its address
// bar, read from the window tree by class names and WM_GETTEXT.
#pragma once

#include <windows.h>

#include <string>

// The frontmost top-level "IEFrame" window, else the first "CabinetWClass"
// (a shell window can show pages too), else 0.
HWND findBrowserWindow();

// The browser's address-bar text, at most 255 characters; empty when there
// is no browser or its window tree has another shape.
void getBrowserAddress(std::string& address);

// The directory of the page in the address bar, with its trailing "/".
void getBrowserBaseUrl(std::string& address);
