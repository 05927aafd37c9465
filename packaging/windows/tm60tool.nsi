; The Windows installer of tm60tool: the window and tm60ctl, the licence texts and the
; note on the source, a Start-menu entry, and an uninstaller in "Apps and features".
; makensis -DVERSION=1.0 -DSTAGE=folder -DOUTFILE=setup.exe tm60tool.nsi
Unicode true
; The default 32-bit stub does not run where Windows (or Wine) is 64-bit only.
Target amd64-unicode
SetCompressor /SOLID lzma

!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\tm60tool"

Name "tm60tool ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\tm60tool"
InstallDirRegKey HKLM "${UNINST_KEY}" "InstallLocation"
RequestExecutionLevel admin
Icon "${STAGE}\tm60tool.ico"
UninstallIcon "${STAGE}\tm60tool.ico"
ShowInstDetails show

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles
LicenseData "${STAGE}\licences\tm60tool.txt"

Section "tm60tool"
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
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "tm60tool developers"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\tm60tool.ico"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\tm60tool.lnk"
  Delete "$INSTDIR\tm60tool.exe"
  Delete "$INSTDIR\tm60ctl.exe"
  Delete "$INSTDIR\tm60tool.ico"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\SOURCE.txt"
  Delete "$INSTDIR\licences\*.txt"
  RMDir "$INSTDIR\licences"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINST_KEY}"
SectionEnd
