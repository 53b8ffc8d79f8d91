// The about box: the program's picture, its home page and a "Continue" button.
#pragma once

#include "ui/Form.h"

inline constexpr const char* kAboutFallbackText = "Reelkeep 4.5";

class TfrmAbout : public ui::Form {
 public:
  TfrmAbout();
  ~TfrmAbout() override;
  // The label's text after the box was shown: the home page, else the fallback.
  std::string HomePageText() const;

 private:
  void FormShow();
  HBITMAP picture_ = nullptr;
};
