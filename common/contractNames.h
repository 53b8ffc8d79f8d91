// Names the programs and mhk.dll meet by: one creates or registers the name,
// another finds it by the same text, so installed copies of each rely on them.
#pragma once

// The main window's class: the page extension, the installer and a second
// start find the running program by it.
inline constexpr const char* kMainWindowClass = "TReelkeepMain";
// Set once the main window exists; the page extension waits on it.
inline constexpr const char* kCreatingEventName = "ReelkeepCreating";
// The registered message: the catalogue's categories changed.
inline constexpr const char* kCategoriesChangedMessage = "ref1";
// The block mhk.dll writes the pointer into, and the message it posts.
inline constexpr const char* kMouseBlockName = "TALMIR_MOUSE";
inline constexpr const char* kMouseNotifyMessage = "WM_TLNOTIFY";
