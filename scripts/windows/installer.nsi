; SPDX-License-Identifier: MIT
; The per-user installer: no admin rights, a Start-menu entry, an uninstaller listed in
; Apps & features. build.sh passes VERSION, SOURCE (the unpacked portable folder), OUTFILE and
; FILES (the generated File and Delete lists).
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include MUI2.nsh
!include x64.nsh

!define APPKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\kt26tool"

Name "KT26调试软件 ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\kt26tool"
InstallDirRegKey HKCU "${APPKEY}" "InstallLocation"
BrandingText "KT26 Transmitter Tool ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "KT26 Transmitter Tool"
VIAddVersionKey /LANG=0 "FileDescription" "KT26 Transmitter Tool setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "Quorvane"
VIAddVersionKey /LANG=0 "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\kt26tool.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    SetShellVarContext current
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

Section "Install"
    SetOutPath "$INSTDIR"
    !include "${FILES}.install.nsh"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortCut "$SMPROGRAMS\KT26调试软件.lnk" "$INSTDIR\kt26tool.exe" "" "$INSTDIR\kt26tool.exe" 0
    WriteRegStr HKCU "${APPKEY}" "DisplayName" "KT26调试软件 (KT26 Transmitter Tool)"
    WriteRegStr HKCU "${APPKEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${APPKEY}" "Publisher" "Quorvane"
    WriteRegStr HKCU "${APPKEY}" "DisplayIcon" "$INSTDIR\kt26tool.exe"
    WriteRegStr HKCU "${APPKEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${APPKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${APPKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${APPKEY}" "NoModify" 1
    WriteRegDWORD HKCU "${APPKEY}" "NoRepair" 1
SectionEnd

; Only what was installed is removed: the folder goes only when nothing else is left in it.
; Settings, records and logs are the user's and stay.
Section "Uninstall"
    !include "${FILES}.uninstall.nsh"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\KT26调试软件.lnk"
    DeleteRegKey HKCU "${APPKEY}"
SectionEnd
