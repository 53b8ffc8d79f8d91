/*
 * Builds the options dialog from a fixed layout, fills it from a TOptionsObject with
 * LoadFromOptions, and copies it back with SaveToOptions only after OK. RunOptionsDialog drives
 * that round trip. It also carries the preview mute flag, which is kept through ReadProgramNumber
 * and WriteProgramNumber rather than in the options record. SetOptionsExecute runs the dialog on
 * AppOptions. After OK, ApplyOptions puts each setting into effect in the running program and then
 * saves the record. SetAutoStart writes the per-user Run entry in the registry directly.
 */
#include "mainwindow/OptionUnit.h"

#include "catalogue/delegate.h"
#include "common/programEnvironment.h"
#include "mainwindow/mainUnit.h"
#include "overlay/hook_app.h"
#include "overlay/miniwinUnit.h"
#include "overlay/overlayPictures.h"

using namespace ui;

namespace {


// The design. Places on a tab are relative to the page. The tabs are wide
// enough for the longest caption in the system font, and tall enough for
// the Display tab's three settings.
const ControlDesign kLayout[] = {
    {"pageOptions", Kind::PageControl, 8, 8, 340, 153},
    {"tabGeneral", Kind::Page, 0, 0, 0, 0, "General", 0, "pageOptions"},
    {"chk_pause_movie", Kind::CheckBox, 16, 16, 310, 17, "Pause movie in webpage when shutcut bar appears", 0,
     "tabGeneral"},
    {"chk_auto_start", Kind::CheckBox, 16, 48, 260, 17, "Auto start when Windows starts up", 0, "tabGeneral"},
    {"chk_start_minimize", Kind::CheckBox, 16, 80, 260, 17, "Start with minimized interface", kHidden, "tabGeneral"},
    {"tabEvent", Kind::Page, 0, 0, 0, 0, "Event", 0, "pageOptions"},
    {"Label1", Kind::Label, 8, 8, 260, 17, "Popup a dialog window when :", 0, "tabEvent"},
    {"chk_pop_task_added", Kind::CheckBox, 8, 32, 260, 17, "a new task is added", 0, "tabEvent"},
    {"chk_pop_task_finished", Kind::CheckBox, 8, 56, 260, 17, "a task is finished", 0, "tabEvent"},
    {"chk_pop_task_failed", Kind::CheckBox, 8, 80, 260, 17, "a task fails", 0, "tabEvent"},
    {"tabStyle", Kind::Page, 0, 0, 0, 0, "Style", 0, "pageOptions"},
    {"GroupBox1", Kind::GroupBox, 16, 8, 249, 89, "Style", 0, "tabStyle"},
    {"rdo_xp_style", Kind::RadioButton, 16, 16, 220, 17, "Windows XP style      (recommend)", kChecked, "GroupBox1"},
    {"rdo_xp_style_no", Kind::RadioButton, 16, 48, 220, 17, "Custom Windows style", 0, "GroupBox1"},
    {"tabDisplay", Kind::Page, 0, 0, 0, 0, "Display", 0, "pageOptions"},
    {"chk_show_bar", Kind::CheckBox, 16, 16, 200, 17, "Enable Shortcut Bar", 0, "tabDisplay"},
    {"Image1", Kind::Image, 56, 32, 74, 26, "", 0, "tabDisplay"},
    {"chk_show_miniwin", Kind::CheckBox, 16, 64, 160, 17, "Show Hanging Window", 0, "tabDisplay"},
    {"Image2", Kind::Image, 184, 56, 40, 40, "", 0, "tabDisplay"},
    {"chk_mute_previews", Kind::CheckBox, 16, 96, 160, 17, "Mute previews", 0, "tabDisplay"},
    {"tabOther", Kind::Page, 0, 0, 0, 0, "Other", 0, "pageOptions"},
    {"chkReelviewPath", Kind::CheckBox, 16, 16, 200, 17, "Use Other Flash Player", 0, "tabOther"},
    {"lblReelviewPath", Kind::Label, 16, 40, 260, 60, kNoPlayerPathText, 0, "tabOther"},
    {"Button1", Kind::Button, 224, 9, 49, 21, "select", 0, "tabOther"},
    {"BitBtn1", Kind::Button, 197, 176, 75, 25, "OK", kDefault},
    {"BitBtn2", Kind::Button, 272, 176, 75, 25, "Cancel", kCancel},
};

// The client area holds the layout with a margin: the page control ends at x 348 (8+340), and the
// lower buttons end at x 347 (272+75) and y 201 (176+25).
constexpr int kClientWidth = 356, kClientHeight = 210;

}  // namespace

TOptionForm::TOptionForm() {
  FormArgs args = FormArgs::Dialog("TOptionForm", "Reelkeep Options");
  args.position = Position::OwnerCenter;
  // Grows the client rectangle to the outer size for this caption, system menu and modal frame, so
  // the client area comes out 356 by 210 whatever the system's border and caption sizes are.
  RECT outer{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&outer, WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, FALSE, WS_EX_DLGMODALFRAME);
  args.width = outer.right - outer.left;
  args.height = outer.bottom - outer.top;
  Create(args);
  CreateControls(kLayout);
  // These results end the modal loop; RunOptionsDialog saves only when ShowModal returns mrOk.
  BitBtn1().modalResult = mrOk;
  BitBtn2().modalResult = mrCancel;
  Button1().onClick = [this] { Button1Click(); };
  // The Display tab shows a picture of the shortcut bar and one of the hanging window beside their
  // checks.
  Get<Image>("Image1").SetPicture(&overlay::BarBackgroundPicture(), 0);
  Get<Image>("Image2").SetPicture(&overlay::HangingWindowPicture(), 0);
  // Runs after CreateControls, because it needs the page control to exist.
  FormCreate();
}

TOptionForm::~TOptionForm() { Destroy(); }

void TOptionForm::FormCreate() {
  // The guard keeps an empty page control from being activated; with this layout's five pages the
  // dialog opens on General.
  if (pageOptions().PageCount() > 0) pageOptions().SetActivePage(0);
}

void TOptionForm::LoadFromOptions(const TOptionsObject& options) {
  chk_pause_movie().SetChecked(options.b_pause_movie);
  chk_auto_start().SetChecked(options.b_auto_start);
  chk_start_minimize().SetChecked(options.b_start_minimize);
  chk_pop_task_added().SetChecked(options.b_pop_task_added);
  chk_pop_task_finished().SetChecked(options.b_pop_task_finished);
  chk_pop_task_failed().SetChecked(options.b_pop_task_failed);
  rdo_xp_style().SetChecked(options.b_xpstyle);
  // Both buttons are set, so exactly one is checked whatever the stored value, overriding the
  // layout's kChecked default.
  rdo_xp_style_no().SetChecked(!options.b_xpstyle);
  chk_show_bar().SetChecked(options.b_show_stashbar);
  chk_show_miniwin().SetChecked(options.b_show_miniwin);
  chkReelviewPath().SetChecked(options.b_reelviewPath);
  // Unticked, the label keeps its blank text, so a stored path is not shown.
  if (options.b_reelviewPath) lblReelviewPath().SetText(options.str_reelviewPath);
}

void TOptionForm::SaveToOptions(TOptionsObject& options) const {
  options.b_pause_movie = chk_pause_movie().Checked();
  options.b_auto_start = chk_auto_start().Checked();
  options.b_start_minimize = chk_start_minimize().Checked();
  options.b_pop_task_added = chk_pop_task_added().Checked();
  options.b_pop_task_finished = chk_pop_task_finished().Checked();
  options.b_pop_task_failed = chk_pop_task_failed().Checked();
  // Only the first radio button is read; the other is its complement within the group box.
  options.b_xpstyle = rdo_xp_style().Checked();
  options.b_show_stashbar = chk_show_bar().Checked();
  options.b_show_miniwin = chk_show_miniwin().Checked();
  // The path comes back from the label, so it is what Button1Click last showed, cut to
  // kReelviewPathMax characters.
  options.b_reelviewPath = chkReelviewPath().Checked();
  // Unticked, the path stays stored for a later tick.
  if (options.b_reelviewPath)
    options.str_reelviewPath = lblReelviewPath().Text().substr(0, TOptionsObject::kReelviewPathMax);
}

void TOptionForm::Button1Click() {
  std::string path;
  // On Cancel OpenFile returns false and the label keeps its text.
  if (GetDialogs().OpenFile(path, "*.exe|*.exe")) lblReelviewPath().SetText(path);
}

bool RunOptionsDialog(TOptionsObject& options) {
  TOptionForm dialog;
  dialog.LoadFromOptions(options);
  // The dialog draws no menus of its own; the program-wide look follows the setting.
  SetXpMenus(options.b_xpstyle);
  // The mute check is not part of TOptionsObject, so it is set here from the stored value.
  dialog.chk_mute_previews().SetChecked(MutePreviews());
  // On Cancel neither the options nor the mute value change.
  const bool ok = dialog.ShowModal() == mrOk;
  if (ok) {
    dialog.SaveToOptions(options);
    SetMutePreviews(dialog.chk_mute_previews().Checked());
  }
  return ok;
}

// A missing value reads as 1, so previews start muted; any nonzero value counts as muted.
bool MutePreviews() { return ReadProgramNumber(kMutePreviewsValue).value_or(1) != 0; }

void SetMutePreviews(bool mute) {
  WriteProgramNumber(kMutePreviewsValue, mute ? 1 : 0);
}

void SetAutoStart(bool on) {
  HKEY key = nullptr;
  // Opens or creates the Run key for write only; on failure nothing changes and nothing is
  // reported.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  if (on) {
    // Quoted, so a folder with blanks cannot make the system start another program.
    const std::string command = "\"" + ProgramPath() + "\"";
    // The size counts the terminating null, as REG_SZ needs: a 10-character path becomes 12 quoted
    // characters and 13 bytes.
    RegSetValueExA(key, kAutoStartValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>(command.size() + 1));
  } else {
    // The result is ignored, so a missing value is no error.
    RegDeleteValueA(key, kAutoStartValue);
  }
  RegCloseKey(key);
}

void ApplyOptions() {
  // Needs AppOptions set; SetOptionsExecute checks it before calling.
  TOptionsObject& options = *AppOptions;
  SetXpMenus(options.b_xpstyle);
  SetAutoStart(options.b_auto_start);
  SwitchMouseHook(options.b_show_stashbar);
  // Either window may not exist yet, so each is checked before use.
  if (MiniForm) MiniForm->ShowAsOption(options.b_show_miniwin);
  if (MainForm) MainForm->SetPreviewMuted(MutePreviews());
  // Saving comes last, after every setting has been applied.
  OptionsDelegate->SaveOptions(options);
}

void SetOptionsExecute() {
  // No dialog opens without AppOptions, and nothing is applied unless the dialog ended with OK.
  if (AppOptions && RunOptionsDialog(*AppOptions)) ApplyOptions();
}
