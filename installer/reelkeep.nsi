; ReelkeepSetup.exe: installs Reelkeep for the current user, without
; administrator rights, and writes an uninstaller that takes back what it
; wrote and leaves the user's library alone.
;
;   makensis -DFILES=<folder> [-DOUTFILE=<setup.exe>] [-DCLSID=... -DLIBID=... -DIID=...] reelkeep.nsi
;
; FILES holds what is installed: reelkeep.exe and reelview.exe, and when they
; have been built reelkeepmenu.dll and mhk.dll; none.swf, help\ and fonts\.
; The three GUIDs of the page extension come from its IDL file (the build
; passes them); without them the page extension is not registered.
;
; Silent use: ReelkeepSetup.exe /S [/D=folder]; uninstall.exe /S [/RemoveLibrary].

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!ifndef FILES
  !error "FILES is not set: makensis -DFILES=<folder holding the programs> reelkeep.nsi"
!endif
; The name must say "Setup"; the manifest asks for no elevation, so Windows'
; installer detection stays out of it.
!pragma warning disable 9000
!ifndef OUTFILE
  !define OUTFILE "ReelkeepSetup.exe"
!endif

; The one version of the product, shared with the programs' version resources.
!searchparse /file "${__FILEDIR__}/../ui/res/version.h" `#define REELKEEP_PRODUCT_VERSION_TEXT "` VERSION `"`

!define PRODUCT "Reelkeep"
!define PUBLISHER "Reelkeep"
!define SETTINGS_KEY "SoftWare\reelkeep"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Reelkeep"
!define AUTOSTART_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; The page extension carries the page its browser menu entry runs.
!define MENU_TEXT "Save flashes in this webpage"
!define MENU_KEY "Software\Microsoft\Internet Explorer\MenuExt\${MENU_TEXT}"
!define MAIN_WINDOW_CLASS "TReelkeepMain"
; Where the catalogue's first categories keep their movies.
!define DEFAULT_LIBRARY "C:\my flashes"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; The catalogue lives beside the programs, so the folder must be the user's own.
InstallDir "$LOCALAPPDATA\Programs\Reelkeep"
; An upgrade goes where the last install went.
InstallDirRegKey HKCU "${SETTINGS_KEY}" "installpath"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails hide
ShowUninstDetails hide

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${__FILEDIR__}/../mainwindow/res/reelkeep.ico"
!define MUI_UNICON "${__FILEDIR__}/../mainwindow/res/reelkeep.ico"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckFolderWritable
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\reelkeep.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Reelkeep"
!insertmacro MUI_PAGE_FINISH

!define MUI_COMPONENTSPAGE_TEXT_TOP "Your library (the catalogue reelkeep.dat, the error logs err.log and failures.log, and your movies) stays. Tick $\"Also remove my library$\" to delete the catalogue, the error logs and the movies (*.swf) in ${DEFAULT_LIBRARY}."
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; ---------------------------------------------------------------------------
; Shared by setup and uninstaller.

; Ends a running Reelkeep so that its files can be replaced or removed. The
; program is asked to close first, as its own Exit would; a Reelkeep that is
; still there after ten seconds (for example one asking whether to stop a
; download) is ended in silent mode and left to the user otherwise.
!macro CLOSE_REELKEEP_FUNCTION un
Function ${un}CloseReelkeep
  Push $0
  Push $1
  Push $2
  closing:
  FindWindow $0 "${MAIN_WINDOW_CLASS}"
  ${If} $0 == 0
    Goto closed
  ${EndIf}
  ${IfNot} ${Silent}
    MessageBox MB_OKCANCEL|MB_ICONINFORMATION "Reelkeep is running. Click OK to close it and go on, or Cancel to stop." IDOK +2
    Quit
  ${EndIf}
  StrCpy $1 0
  System::Call "user32::GetWindowThreadProcessId(p r0, *i .r1)"
  ; SYNCHRONIZE | PROCESS_TERMINATE
  System::Call "kernel32::OpenProcess(i 0x00100001, i 0, i r1) p.r2"
  System::Call "user32::PostMessage(p r0, i ${WM_CLOSE}, p 0, p 0)"
  ${If} $2 P<> 0
    System::Call "kernel32::WaitForSingleObject(p r2, i 10000) i.r1"
    ${If} $1 != 0
    ${AndIf} ${Silent}
      System::Call "kernel32::TerminateProcess(p r2, i 1)"
      System::Call "kernel32::WaitForSingleObject(p r2, i 5000)"
    ${EndIf}
    System::Call "kernel32::CloseHandle(p r2)"
  ${Else}
    Sleep 2000
  ${EndIf}
  FindWindow $0 "${MAIN_WINDOW_CLASS}"
  ${If} $0 != 0
    ${If} ${Silent}
      SetErrorLevel 3
      Quit
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Reelkeep is still running. Close it, then click Retry." IDRETRY closing
    Quit
  ${EndIf}
  closed:
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro CLOSE_REELKEEP_FUNCTION ""
!insertmacro CLOSE_REELKEEP_FUNCTION "un."

!ifdef CLSID
; Wine looks up COM classes only under HKEY_CLASSES_ROOT itself, never in the
; user's Software\Classes; there (and only there) the classes go to the
; machine's key, which Wine lets every user write.
!macro CLASSES_CONTEXT_FUNCTION un
Function ${un}UseClassesContext
  Push $0
  System::Call "kernel32::GetModuleHandle(t 'ntdll.dll') p.r0"
  System::Call "kernel32::GetProcAddress(p r0, m 'wine_get_version') p.r0"
  ${If} $0 P<> 0
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
  Pop $0
FunctionEnd
!macroend
!insertmacro CLASSES_CONTEXT_FUNCTION ""
!insertmacro CLASSES_CONTEXT_FUNCTION "un."
!endif

; ---------------------------------------------------------------------------
; Setup.

Function .onInit
  ; /D= and the last install's folder win over the default; neither may name
  ; a folder the user cannot write.
  ${If} ${Silent}
    Call CheckFolderWritable
  ${EndIf}
FunctionEnd

Function CheckFolderWritable
  ClearErrors
  CreateDirectory "$INSTDIR"
  FileOpen $0 "$INSTDIR\reelkeep-setup.probe" w
  ${IfNot} ${Errors}
    FileClose $0
    Delete "$INSTDIR\reelkeep-setup.probe"
    Return
  ${EndIf}
  ${If} ${Silent}
    SetErrorLevel 2
    Quit
  ${EndIf}
  MessageBox MB_OK|MB_ICONEXCLAMATION "You cannot write to $INSTDIR. Reelkeep keeps its catalogue in its own folder, so please choose a folder of your own."
  Abort
FunctionEnd

Section "Reelkeep" SecProgram
  SectionIn RO
  Call CloseReelkeep

  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "${FILES}/reelkeep.exe"
  File "${FILES}/reelview.exe"
  !if /FileExists "${FILES}/mhk.dll"
    File "${FILES}/mhk.dll"
  !endif
  !if /FileExists "${FILES}/reelkeepmenu.dll"
    File "${FILES}/reelkeepmenu.dll"
  !endif
  File "${FILES}/none.swf"
  SetOutPath "$INSTDIR\help"
  File /r "${FILES}/help/*.*"
  ; The device fonts text fields draw with, and their licence.
  SetOutPath "$INSTDIR\fonts"
  File /r "${FILES}/fonts/*.*"
  SetOutPath "$INSTDIR"

  ; The programs find their folder (with its closing backslash) and the
  ; manual that "Help manual" opens here.
  WriteRegStr HKCU "${SETTINGS_KEY}" "installpath" "$INSTDIR\"
  WriteRegStr HKCU "${SETTINGS_KEY}" "helppath" "$INSTDIR\help\index.html"

  !if /FileExists "${FILES}/reelkeepmenu.dll"
  !ifdef CLSID
    ; The page extension, registered for this user as regsvr32 would for
    ; the machine, and the browser's context-menu entry that calls it.
    Call UseClassesContext
    WriteRegStr SHCTX "Software\Classes\CLSID\${CLSID}" "" "oletest Object"
    WriteRegStr SHCTX "Software\Classes\CLSID\${CLSID}\InprocServer32" "" "$INSTDIR\reelkeepmenu.dll"
    WriteRegStr SHCTX "Software\Classes\CLSID\${CLSID}\InprocServer32" "ThreadingModel" "Apartment"
    WriteRegStr SHCTX "Software\Classes\CLSID\${CLSID}\ProgID" "" "mycom.ListFlash"
    WriteRegStr SHCTX "Software\Classes\CLSID\${CLSID}\TypeLib" "" "${LIBID}"
    WriteRegStr SHCTX "Software\Classes\CLSID\${CLSID}\Version" "" "1.0"
    WriteRegStr SHCTX "Software\Classes\mycom.ListFlash" "" "oletest Object"
    WriteRegStr SHCTX "Software\Classes\mycom.ListFlash\CLSID" "" "${CLSID}"
    WriteRegStr SHCTX "Software\Classes\TypeLib\${LIBID}\1.0" "" "mycom Library"
    WriteRegStr SHCTX "Software\Classes\TypeLib\${LIBID}\1.0\0\win64" "" "$INSTDIR\reelkeepmenu.dll"
    WriteRegStr SHCTX "Software\Classes\TypeLib\${LIBID}\1.0\FLAGS" "" "0"
    WriteRegStr SHCTX "Software\Classes\TypeLib\${LIBID}\1.0\HELPDIR" "" "$INSTDIR"
    WriteRegStr SHCTX "Software\Classes\Interface\${IID}" "" "IListFlash"
    ; The type library marshaller serves the dual interface.
    WriteRegStr SHCTX "Software\Classes\Interface\${IID}\ProxyStubClsid32" "" "{00020424-0000-0000-C000-000000000046}"
    WriteRegStr SHCTX "Software\Classes\Interface\${IID}\TypeLib" "" "${LIBID}"
    WriteRegStr SHCTX "Software\Classes\Interface\${IID}\TypeLib" "Version" "1.0"
    SetShellVarContext current
    WriteRegStr HKCU "${MENU_KEY}" "" "res://$INSTDIR\reelkeepmenu.dll/MENU.HTM"
    ; Offered on the page itself, not on links, pictures or selections.
    WriteRegDWORD HKCU "${MENU_KEY}" "Contexts" 0x1
  !endif
  !endif

  CreateDirectory "$SMPROGRAMS\Reelkeep"
  CreateShortcut "$SMPROGRAMS\Reelkeep\Reelkeep.lnk" "$INSTDIR\reelkeep.exe" "" "$INSTDIR\reelkeep.exe" 0
  CreateShortcut "$SMPROGRAMS\Reelkeep\Flash Player of Reelkeep.lnk" "$INSTDIR\reelview.exe" "" "$INSTDIR\reelview.exe" 0
  CreateShortcut "$SMPROGRAMS\Reelkeep\Reelkeep Help.lnk" "$INSTDIR\help\index.html"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\reelkeep.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; The programs' own size, not the library's, in KiB.
  SectionGetSize ${SecProgram} $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; ---------------------------------------------------------------------------
; Uninstaller.

Section "un.Reelkeep" SecUnProgram
  SectionIn RO
  Call un.CloseReelkeep

  !ifdef CLSID
    Call un.UseClassesContext
    ; Only keys that still point into this folder are ours to remove.
    ReadRegStr $0 SHCTX "Software\Classes\CLSID\${CLSID}\InprocServer32" ""
    ${If} $0 == "$INSTDIR\reelkeepmenu.dll"
      DeleteRegKey SHCTX "Software\Classes\CLSID\${CLSID}"
      DeleteRegKey SHCTX "Software\Classes\mycom.ListFlash"
      DeleteRegKey SHCTX "Software\Classes\TypeLib\${LIBID}"
      DeleteRegKey SHCTX "Software\Classes\Interface\${IID}"
    ${EndIf}
    SetShellVarContext current
  !endif
  ReadRegStr $0 HKCU "${MENU_KEY}" ""
  ${If} $0 == "res://$INSTDIR\reelkeepmenu.dll/MENU.HTM"
    DeleteRegKey HKCU "${MENU_KEY}"
  ${EndIf}

  Delete "$INSTDIR\reelkeep.exe"
  Delete "$INSTDIR\reelview.exe"
  ; The browser may still hold these; then they go at the next restart.
  Delete /REBOOTOK "$INSTDIR\reelkeepmenu.dll"
  Delete /REBOOTOK "$INSTDIR\mhk.dll"
  Delete "$INSTDIR\none.swf"
  RMDir /r "$INSTDIR\help"
  RMDir /r "$INSTDIR\fonts"

  Delete "$SMPROGRAMS\Reelkeep\Reelkeep.lnk"
  Delete "$SMPROGRAMS\Reelkeep\Flash Player of Reelkeep.lnk"
  Delete "$SMPROGRAMS\Reelkeep\Reelkeep Help.lnk"
  RMDir "$SMPROGRAMS\Reelkeep"

  ReadRegStr $0 HKCU "${SETTINGS_KEY}" "installpath"
  ${If} $0 == "$INSTDIR\"
    DeleteRegValue HKCU "${SETTINGS_KEY}" "installpath"
    DeleteRegValue HKCU "${SETTINGS_KEY}" "helppath"
    DeleteRegKey /ifempty HKCU "${SETTINGS_KEY}"
  ${EndIf}
  ; "Auto start when Windows starts up" would otherwise start a missing program.
  DeleteRegValue HKCU "${AUTOSTART_KEY}" "Reelkeep"
  DeleteRegValue HKLM "${AUTOSTART_KEY}" "Reelkeep"
SectionEnd

Section /o "un.Also remove my library" SecLibrary
  Delete "$INSTDIR\reelkeep.dat"
  Delete "$INSTDIR\reelkeep.dat.compact"
  Delete "$INSTDIR\err.log"
  Delete "$INSTDIR\failures.log"
  Delete "$INSTDIR\stash.ini"
  ; Movies only, and folders only once they are empty: files that are not
  ; movies are never ours to delete.
  Push "${DEFAULT_LIBRARY}"
  Call un.RemoveMovies
SectionEnd

; Last, so that the entry is there until everything else has gone.
Section "-un.Entry"
  Delete "$INSTDIR\uninstall.exe"
  ; Only an empty folder goes: the catalogue and anything else stay.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

; Deletes the movies (*.swf) in the folder on the stack and in its subfolders,
; then every folder that became empty.
Function un.RemoveMovies
  Exch $0
  Push $1
  Push $2
  Delete "$0\*.swf"
  FindFirst $1 $2 "$0\*.*"
  ${DoWhile} $2 != ""
    ${If} $2 != "."
    ${AndIf} $2 != ".."
    ${AndIf} ${FileExists} "$0\$2\*.*"
      Push "$0\$2"
      Call un.RemoveMovies
    ${EndIf}
    FindNext $1 $2
  ${Loop}
  FindClose $1
  RMDir "$0"
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function un.onInit
  ; The library goes only when asked: a ticked box, or /RemoveLibrary when silent.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/RemoveLibrary" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecLibrary}
  ${EndIf}
FunctionEnd
