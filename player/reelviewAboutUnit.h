// The player's about box: its name and version and three lines about the maker.
#pragma once

#include "ui/Toolkit.h"

class TFormReelviewAbout : public ui::Form {
 public:
  static constexpr const char* kClassName = "TFormReelviewAbout";
  explicit TFormReelviewAbout(HWND owner);
};
