// Pieces shared by the toolkit's own units; not for the program.
#pragma once

#include <windows.h>

namespace ui {

class ToolButton;

namespace detail {

// Hands a notification the container received back to the control (or the
// menu entry) that raised it. True when someone handled it.
bool Reflect(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

// Command ids of menu entries and tool buttons, unique in the process.
UINT NewCommandId();

// The tool button with this command id (its tool bar's tooltip asks).
ToolButton* FindToolButton(UINT id);

// The one tooltip window that shows every control's hint.
HWND HintWindow();

// Lays out a container's docked children; called on WM_SIZE.
void LayoutOnSize(HWND container);

}  // namespace detail
}  // namespace ui

namespace ui::detail {
// The timer with this id ticks (WM_TIMER of the application window).
void TickTimer(UINT id);
}  // namespace ui::detail
