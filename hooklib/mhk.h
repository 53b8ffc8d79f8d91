// mhk.dll: the system-wide mouse hook behind the browser overlay.
//
// InstallHook(window) starts a low-level mouse hook on a thread of the
// library's own. On every pointer move the hook writes the pointer's screen
// position into the shared block "TALMIR_MOUSE" (12 bytes, little-endian):
//
//   offset 0  4 bytes  left alone by the library
//   offset 4  int32    pointer X, screen coordinates
//   offset 8  int32    pointer Y, screen coordinates
//
// and then posts the registered message "WM_TLNOTIFY" (wParam and lParam 0)
// to the window. The rules the library keeps:
// - The message is posted, never sent: the hook never waits on the window's
//   thread, so a busy program cannot slow the pointer down.
// - Moves are coalesced: after a post, the next one waits until the window's
//   thread has taken its messages again (a WM_NULL sent with
//   SendMessageCallback tells); the block always holds the latest position,
//   and a move made meanwhile is posted once the window is back. A hung
//   window therefore has at most two notifications waiting.
// - A second InstallHook replaces the first (one hook, one window).
// - RemoveHook stops the hook and waits for its thread; without a hook it
//   does nothing.
// Both use the system's calling convention and are exported undecorated.
#pragma once

#include <windows.h>

#include "common/contractNames.h"

extern "C" {
// Nonzero when the hook runs and reports to `window`; zero when `window` is
// not a window, the block cannot be mapped or the hook cannot be installed.
BOOL WINAPI InstallHook(HWND window);
void WINAPI RemoveHook();
}

// What a program that loads the library at run time binds by name.
using InstallHookProc = BOOL(WINAPI*)(HWND);
using RemoveHookProc = void(WINAPI*)();

inline constexpr DWORD kMouseBlockSize = 12;
