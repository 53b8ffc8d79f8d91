// What a user sees wrong in a window at first sight, found with the system's
// own measures: captions cut off, controls on black where the face colour
// belongs, no focus, inputs that Tab never reaches, Esc that does not cancel.
// Each check gives one line per fault, naming the control.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace ui {
class Form;
}

namespace audit {

using Findings = std::vector<std::string>;

// The findings as a failure message shows them: one indented line each.
std::string Lines(const Findings& findings);

// Every visible caption fits its control, measured with GetTextExtentPoint32
// in the control's font, and lies inside its container.
Findings CaptionsFit(HWND window);

// Every visible caption is drawn: the control's picture (PrintWindow) holds
// marks that stand out from its background.
Findings CaptionsShown(HWND window);

// Every visible label's and check box's background, captured with
// PrintWindow, has its container's colour (the face colour unless a
// container was coloured), and so has the inside of every group box.
Findings BackgroundsPainted(HWND window);

// One enabled input has the focus, and pressing Tab through the program's
// own key handling reaches every enabled input.
Findings FocusAndTabOrder(ui::Form& form);

// A window with a menu bar shows its titles there: the band just above the
// client area holds far more than the one colour of an empty bar. Read off
// the screen, so it works for another process's window too.
Findings MenuBarShown(HWND window);

// Everything above.
Findings Audit(ui::Form& form);

// The pop-up menu that `open` shows, looked at while it is up: it lies wholly
// on the screen and each entry shows its caption. The menu is then closed
// without choosing an entry.
Findings PopupShown(const std::function<void()>& open);

// Presses a key as the program's message loop receives it, on the focus.
void PressKey(WPARAM virtualKey);

// Esc pressed in a modal form ends it as its Cancel button (or, without one,
// its close box) does; call it from the modal hook, last.
Findings EscapeCancels(ui::Form& form);

// The screen's pixels inside a rectangle of screen coordinates, as the display
// shows them, row by row.
std::vector<COLORREF> OnScreen(const RECT& area);

// The readable name of a control in a finding: its design name, else its class.
std::string NameOf(HWND control);

// For scripts/screens, which sets REELKEEP_SCREENS to a folder: asks the
// script to take the window as it is on screen into NAME.png there, and
// waits until it has. Does nothing when the variable is not set.
void Shoot(HWND window, const std::string& name);

// The movie scripts/screens hands the windows that play one
// (REELKEEP_SCREENS_MOVIE); empty in a test run.
std::string ScreensMovie();

}  // namespace audit
