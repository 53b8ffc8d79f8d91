// What the server needs of the main program reelkeep.exe: finding its main
// window, starting it hidden when it is not running, handing movies over,
// telling it of category changes; and the catalogue both of them open.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/contractNames.h"

namespace pageext {

constexpr DWORD kStartWait = 20000;

// The main program's window, or nullptr.
HWND FindMainWindow();

// The install folder from the registry; when it cannot be read, the one read
// last (empty at first).
std::string InstallFolder();

// reelkeep.exe inside `folder`, or empty when the folder is no absolute
// folder: the value comes from outside, and a relative one would start
// whatever the browser's current folder holds.
std::string MainProgramPath(const std::string& folder);

// When no main window exists: starts "reelkeep.exe -mini" from the install
// folder and waits until it says its window exists, at most 20 seconds. A
// program that does not come is no error.
void MakeSureMainProgramRuns();

// Opens the catalogue and its facades once per process (not while the
// browser merely loads or registers the server).
void StartCatalogue();

// Hands one movie to the main window synchronously (WM_COPYDATA with the
// 108-byte record); nothing happens without a window.
void SendMovie(HWND mainWindow, const std::string& address, int32_t categoryId);

// Posts "ref1" with wParam 0: the categories changed.
void PostCategoriesChanged(HWND mainWindow);

}  // namespace pageext
