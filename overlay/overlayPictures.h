// The overlay's pictures, drawn in code so every window (and every test
// program) has them without resources: the shortcut bar's background and
// buttons and the hanging window's reel.
#pragma once

#include "ui/ImageList.h"

namespace overlay {

// Index of each form in the button lists.
enum ButtonPicture { Normal = 0, Hover = 1, Pressed = 2 };

ui::ImageList& BarBackgroundPicture();   // 74 x 26, one picture
ui::ImageList& SaveButtonPictures();     // 15 x 14: normal, hover, pressed
ui::ImageList& OptionButtonPictures();   // 16 x 16: normal, hover, pressed
ui::ImageList& HangingWindowPicture();   // 40 x 40, one picture

}  // namespace overlay
