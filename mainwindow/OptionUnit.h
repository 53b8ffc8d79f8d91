// The options dialog and the options command: edit AppOptions, then put the
// new settings into effect (XP look, auto start, the shortcut bar's hook, the
// hanging window) and save them.
#pragma once

#include <string>

#include "catalogue/valueObject.h"
#include "ui/Toolkit.h"

class TOptionForm : public ui::Form {
 public:
  TOptionForm();
  ~TOptionForm() override;

  void LoadFromOptions(const TOptionsObject& options);
  void SaveToOptions(TOptionsObject& options) const;

  // The controls by their design names.
  ui::PageControl& pageOptions() const { return Get<ui::PageControl>("pageOptions"); }
  ui::CheckBox& chk_pause_movie() const { return Get<ui::CheckBox>("chk_pause_movie"); }
  ui::CheckBox& chk_auto_start() const { return Get<ui::CheckBox>("chk_auto_start"); }
  ui::CheckBox& chk_start_minimize() const { return Get<ui::CheckBox>("chk_start_minimize"); }
  ui::CheckBox& chk_pop_task_added() const { return Get<ui::CheckBox>("chk_pop_task_added"); }
  ui::CheckBox& chk_pop_task_finished() const { return Get<ui::CheckBox>("chk_pop_task_finished"); }
  ui::CheckBox& chk_pop_task_failed() const { return Get<ui::CheckBox>("chk_pop_task_failed"); }
  ui::RadioButton& rdo_xp_style() const { return Get<ui::RadioButton>("rdo_xp_style"); }
  ui::RadioButton& rdo_xp_style_no() const { return Get<ui::RadioButton>("rdo_xp_style_no"); }
  ui::CheckBox& chk_show_bar() const { return Get<ui::CheckBox>("chk_show_bar"); }
  ui::CheckBox& chk_show_miniwin() const { return Get<ui::CheckBox>("chk_show_miniwin"); }
  ui::CheckBox& chk_mute_previews() const { return Get<ui::CheckBox>("chk_mute_previews"); }
  ui::CheckBox& chkReelviewPath() const { return Get<ui::CheckBox>("chkReelviewPath"); }
  ui::Label& lblReelviewPath() const { return Get<ui::Label>("lblReelviewPath"); }
  ui::Button& Button1() const { return Get<ui::Button>("Button1"); }
  ui::Button& BitBtn1() const { return Get<ui::Button>("BitBtn1"); }
  ui::Button& BitBtn2() const { return Get<ui::Button>("BitBtn2"); }

  // "select": picks another player; the label shows its full path.
  void Button1Click();

 private:
  void FormCreate();
};

// The label's text until a player path is shown: thirteen blanks.
inline constexpr const char* kNoPlayerPathText = "             ";

// Shows the dialog modally on `options` and the preview's mute default; true
// after OK, and only then have they changed.
bool RunOptionsDialog(TOptionsObject& options);

// Puts AppOptions into effect, in this order: XP look, auto start, the tray's
// "Enable Shortcut Bar" check and the hook, the tray's "Show Hanging Window"
// check and the hanging window, the preview's mute; then saves AppOptions.
void ApplyOptions();

// Whether the main window's preview starts muted (it still sounds while it
// has the focus): the DWORD value "mutepreviews" under HKCU\SoftWare\reelkeep,
// muted when the value is missing.
bool MutePreviews();
void SetMutePreviews(bool mute);
inline constexpr const char* kMutePreviewsValue = "mutepreviews";

// The per-user Run entry "Reelkeep": the running program's path in quotes when
// `on`, none otherwise (a missing entry is no error).
void SetAutoStart(bool on);
inline constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kAutoStartValue = "Reelkeep";

// The options command of the tool bar, the Tools and tray menus and the
// shortcut bar: the dialog, then ApplyOptions after OK.
void SetOptionsExecute();
