// Windows side of ui/Dialogs.h: the window the dialogs belong to.
#pragma once

namespace ui {

// The application's main window (an HWND): restored and brought to the front
// before a question is asked, and the owner of the message boxes. nullptr
// until the window toolkit sets it.
void SetApplicationWindow(void* hwnd);
void* ApplicationWindow();

}  // namespace ui
