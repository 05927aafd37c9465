; The Windows installer of tm60tool: the window and tm60ctl, the licence texts and the
; note on the source, Start-menu and desktop entries, and an uninstaller in "Apps and
; features". Simplified Chinese or English, by the system's language.
; makensis -DVERSION=1.0 -DVERSION4=1.0.0.0 -DPUBLISHER=name -DSTAGE=folder -DOUTFILE=setup.exe tm60tool.nsi
Unicode true
; The default 32-bit stub does not run where Windows (or Wine) is 64-bit only.
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\tm60tool"
; tm60tool.exe holds this mutex while it runs (shell/main.cpp).
!define RUNNING_MUTEX "tm60tool-running"

Name "tm60tool ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\tm60tool"
InstallDirRegKey HKLM "${UNINST_KEY}" "InstallLocation"
RequestExecutionLevel admin
ShowInstDetails show

!define MUI_ICON "${STAGE}\tm60tool.ico"
!define MUI_UNICON "${STAGE}\tm60tool.ico"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_LICENSE "${STAGE}\licences\tm60tool.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\tm60tool.exe"
!define MUI_FINISHPAGE_RUN_TEXT "$(RunTool)"
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "$(SettingsKept)"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the one for a system in neither language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString RunTool ${LANG_ENGLISH} "Run tm60tool"
LangString RunTool ${LANG_SIMPCHINESE} "运行 tm60tool"
LangString DesktopShortcut ${LANG_ENGLISH} "Desktop shortcut"
LangString DesktopShortcut ${LANG_SIMPCHINESE} "桌面快捷方式"
LangString ToolRunning ${LANG_ENGLISH} "tm60tool is running. Close it, then choose Retry."
LangString ToolRunning ${LANG_SIMPCHINESE} "tm60tool 正在运行。请先关闭它，然后点击“重试”。"
LangString SettingsKept ${LANG_ENGLISH} "tm60tool will be removed from your computer. Your settings (the registry key HKEY_CURRENT_USER\Software\tm60tool) are kept."
LangString SettingsKept ${LANG_SIMPCHINESE} "将从您的计算机中卸载 tm60tool。您的设置（注册表项 HKEY_CURRENT_USER\Software\tm60tool）将保留。"
LangString NotRemoved ${LANG_ENGLISH} "tm60tool.exe or tm60ctl.exe could not be removed: close every tm60tool and tm60ctl, then run the uninstaller again."
LangString NotRemoved ${LANG_SIMPCHINESE} "无法删除 tm60tool.exe 或 tm60ctl.exe：请关闭所有 tm60tool 和 tm60ctl，然后重新运行卸载程序。"

VIProductVersion "${VERSION4}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "tm60tool"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "tm60tool ${VERSION} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "OriginalFilename" "tm60tool-${VERSION}-setup-x64.exe"

; Asks for a running tm60tool to be closed, until it is or the user gives up (a silent
; run gives up at once).
!macro WaitForToolClosed un
Function ${un}WaitForToolClosed
  retry:
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUNNING_MUTEX}") p .r0'
    ${If} $0 P<> 0
      System::Call 'kernel32::CloseHandle(p r0)'
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ToolRunning)" /SD IDCANCEL IDRETRY retry
      SetErrorLevel 3
      Quit
    ${EndIf}
FunctionEnd
!macroend
!insertmacro WaitForToolClosed ""
!insertmacro WaitForToolClosed "un."

Function .onInit
  Call WaitForToolClosed
FunctionEnd

Function un.onInit
  Call un.WaitForToolClosed
FunctionEnd

Section "tm60tool" SecTool
  SectionIn RO
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}\tm60tool.exe"
  File "${STAGE}\tm60ctl.exe"
  File "${STAGE}\tm60tool.ico"
  File "${STAGE}\README.txt"
  File "${STAGE}\SOURCE.txt"
  SetOutPath "$INSTDIR\licences"
  File "${STAGE}\licences\*.txt"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\tm60tool.lnk" "$INSTDIR\tm60tool.exe" "" "$INSTDIR\tm60tool.ico" 0
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "tm60tool"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\tm60tool.exe,0"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  ; In KiB, as "Apps and features" reads it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "$(DesktopShortcut)" SecDesktop
  SetShellVarContext all
  CreateShortcut "$DESKTOP\tm60tool.lnk" "$INSTDIR\tm60tool.exe" "" "$INSTDIR\tm60tool.ico" 0
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  ; The programs first: while one of them cannot go, everything stays, the uninstaller
  ; and its entry included, so that it can be run again.
  Delete "$INSTDIR\tm60tool.exe"
  Delete "$INSTDIR\tm60ctl.exe"
  ${If} ${FileExists} "$INSTDIR\tm60tool.exe"
  ${OrIf} ${FileExists} "$INSTDIR\tm60ctl.exe"
    MessageBox MB_OK|MB_ICONSTOP "$(NotRemoved)" /SD IDOK
    SetErrorLevel 4
    Abort
  ${EndIf}
  Delete "$SMPROGRAMS\tm60tool.lnk"
  Delete "$DESKTOP\tm60tool.lnk"
  Delete "$INSTDIR\tm60tool.ico"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\SOURCE.txt"
  Delete "$INSTDIR\licences\*.txt"
  RMDir "$INSTDIR\licences"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; HKEY_CURRENT_USER\Software\tm60tool holds the user's settings: it is kept.
  DeleteRegKey HKLM "${UNINST_KEY}"
SectionEnd
