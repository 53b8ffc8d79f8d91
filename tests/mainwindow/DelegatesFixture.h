// The catalogue's process-wide objects on a fresh catalogue in a temporary
// folder, with scripted dialogs and recorded notices.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/appDao.h"
#include "catalogue/delegate.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/support/TempDir.h"

// Records the messages shown as well as the questions asked.
class RecordingDialogs : public ScriptedDialogs {
 public:
  void ShowMessage(const std::string& text) override { shown.push_back(text); }
  void ShowInfo(const std::string& text, const std::string& caption) override {
    shown.push_back(caption + ": " + text);
  }
  std::vector<std::string> shown;
};

class DelegatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartCatalogueStore();
    DatabaseFileName = dir.file("reelkeep.dat");
    ui::SetDialogs(&dialogs);
    StartDelegates([this](const std::string&, const std::string& text) { notices.push_back(text); });
    AppOptions = OptionsDelegate->LoadOptions();
  }
  void TearDown() override {
    StopDelegates();
    StopCatalogueStore();
    ui::SetDialogs(nullptr);
  }

  testsupport::TempDir dir;
  RecordingDialogs dialogs;
  std::vector<std::string> notices;
};
