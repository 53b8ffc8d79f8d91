// Real pointer moves for window tests.
#pragma once

#include <windows.h>

namespace testsupport {

// Moves the pointer to a screen point. Under Wine this reaches the low-level
// mouse hooks as a move of the mouse does; an absolute SendInput move was
// seen to get lost now and then on the test display.
inline void PlacePointer(int x, int y) { SetCursorPos(x, y); }

}  // namespace testsupport
