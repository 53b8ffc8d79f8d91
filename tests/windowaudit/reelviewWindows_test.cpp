// The player's windows, opened as a user opens them, go through the audit.
#include <gtest/gtest.h>

#include <string>

#include "player/reelviewAboutUnit.h"
#include "player/reelviewMainUnit.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TempDir.h"
#include "tests/swf/swfBuilder.h"
#include "tests/windowaudit/windowAudit.h"

namespace {

using audit::Findings;
using audit::Lines;

TEST(ReelviewWindows, ThePlayerPlayingAMovieAndItsAboutBox) {
  testsupport::TempDir dir;
  std::string movie = audit::ScreensMovie();
  // An empty result means REELKEEP_SCREENS_MOVIE is unset, so a generated movie is written into
  // the temporary folder instead.
  if (movie.empty()) {
    movie = dir.file("movie.swf");
    testsupport::WriteFileBytes(movie, moviecontroltest::MakeSwf({}));
  }
  TReelviewMainForm player(movie);
  player.Show();
  // Brought to the front and its pending messages handled first, so the audit sees the window as
  // it is shown.
  SetForegroundWindow(player.hwnd());
  testsupport::PumpPending();
  Findings findings = audit::Audit(player);
  audit::Shoot(player.hwnd(), "reelview");

  bool shown = false;
  // The About box is modal, so the hook runs its audit, picture and Esc check while Execute waits,
  // prefixing each finding with the box's caption.
  ui::SetModalHook([&](ui::Form& about) {
    shown = true;
    Findings seen = audit::Audit(about);
    audit::Shoot(about.hwnd(), "reelview-about");
    for (const Findings& more : {seen, audit::EscapeCancels(about)})
      for (const std::string& line : more) findings.push_back(about.Text() + ": " + line);
  });
  player.AboutAction.Execute();
  ui::SetModalHook(nullptr);
  // False if Execute never opened a modal form.
  EXPECT_TRUE(shown);
  EXPECT_TRUE(findings.empty()) << Lines(findings);
}

}  // namespace
