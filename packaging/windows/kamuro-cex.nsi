; KAMURO Цех: the per-user setup program and its uninstaller (NSIS 3,
; Unicode, 64-bit). It needs no administrator: everything goes under the
; current user's profile and HKCU.
;
;   makensis -DVERSION=0.10.0 -DPROGRAM_DIR=<folder> -DOUTFILE=<setup.exe>
;            [-DPROGRAM_EXE=kamuro-cex.exe] kamuro-cex.nsi
;
; PROGRAM_DIR is the one folder the program's files come from: all of it
; becomes the program folder. It must hold PROGRAM_EXE and kamuro-cex.ico.
;
; Switches, besides NSIS's own /S (silent) and /D=folder (last):
;   /P          passive: shows its progress and asks nothing
;   /R          starts the program when the installation has finished
;   /ARGS ...   everything after /ARGS, as it stands, is the started
;               program's command line (the updater quotes each argument)
; The self-updater passes "/P /R /ARGS" and the program's own arguments, then
; ends the program; the installer waits for the program's file to be free.

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!ifndef VERSION | PROGRAM_DIR | OUTFILE
  !error "VERSION, PROGRAM_DIR and OUTFILE must be defined (-DVERSION=... -DPROGRAM_DIR=... -DOUTFILE=...)"
!endif
!ifndef PROGRAM_EXE
  !define PROGRAM_EXE "kamuro-cex.exe"
!endif

!define PRODUCT "KAMURO Цех"
!define DESCRIPTION "KAMURO Цех — этикетки и папки станков"
!define PUBLISHER "KAMURO"
!define PACKAGE "kamuro-cex"
!define ICON_FILE "kamuro-cex.ico"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PACKAGE}"
; The program's start-at-logon value and the mark Windows keeps for it.
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

; The four numbers of the file's version resource: the version without its
; pre-release and build parts, and a zero.
!searchparse /noerrors "${VERSION}-" "" VERSION_CORE "-"
!searchparse /noerrors "${VERSION_CORE}+" "" VERSION_NUMBERS "+"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PACKAGE}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${DESCRIPTION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION_NUMBERS}.0"
VIFileVersion "${VERSION_NUMBERS}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT}: установка"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "© ${PUBLISHER}"

Var Passive       ; 1 with /P
Var Restart       ; 1 with /R, or when the finish page's box is ticked
Var ProgramArgs   ; the text after /ARGS

!define MUI_ICON "${PROGRAM_DIR}\${ICON_FILE}"
!define MUI_UNICON "${PROGRAM_DIR}\${ICON_FILE}"
!define MUI_ABORTWARNING

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipPageWhenPassive
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipPageWhenPassive
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION AskForStart
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Russian"

LangString ProgramStillRuns ${LANG_RUSSIAN} "${PRODUCT} ещё работает. Выйдите из программы (значок в области уведомлений → «Выйти») и нажмите «Повтор»."
LangString ProgramDidNotEnd ${LANG_RUSSIAN} "${PRODUCT} не завершился: файлы программы заняты, установка прервана."

; ---- The command line -----------------------------------------------------

; Splits the parameters in $0 at the first "/ARGS" word: the installer's
; switches into $1, the program's command line after it into $2 (empty when
; there is none). The text after "/ARGS " is kept as it stands, quotes and
; all, so the program gets its arguments back exactly.
Function SplitParameters
  StrCpy $0 " $0 "
  StrCpy $1 $0
  StrCpy $2 ""
  StrLen $3 $0
  StrCpy $4 0
  ${DoWhile} $4 < $3
    StrCpy $5 $0 7 $4
    ${If} $5 == " /ARGS "
      StrCpy $1 $0 $4
      IntOp $4 $4 + 7
      StrCpy $2 $0 "" $4
      ; the space added at the end above
      StrCpy $2 $2 -1
      ${Break}
    ${EndIf}
    IntOp $4 $4 + 1
  ${Loop}
FunctionEnd

Function .onInit
  StrCpy $Passive 0
  StrCpy $Restart 0
  ${GetParameters} $0
  Call SplitParameters
  StrCpy $ProgramArgs $2
  ClearErrors
  ${GetOptions} $1 "/P" $3
  ${IfNot} ${Errors}
    StrCpy $Passive 1
    ; the progress page closes by itself when done
    SetAutoClose true
  ${EndIf}
  ClearErrors
  ${GetOptions} $1 "/R" $3
  ${IfNot} ${Errors}
    StrCpy $Restart 1
  ${EndIf}
  Call KeepOwnFolder
FunctionEnd

; The program folder is always a folder of its own, named after the package,
; so that the uninstaller may remove it whole.
Function KeepOwnFolder
  ${GetFileName} "$INSTDIR" $0
  ${If} $0 != "${PACKAGE}"
    StrCpy $INSTDIR "$INSTDIR\${PACKAGE}"
  ${EndIf}
FunctionEnd

Function SkipPageWhenPassive
  ${If} $Passive == 1
    Abort
  ${EndIf}
FunctionEnd

Function AskForStart
  StrCpy $Restart 1
FunctionEnd

; ---- Waiting for the running program -------------------------------------

; Windows does not let a running program's file be opened for writing. The
; updater ends the program right after it starts the installer, so the file
; is normally free within a moment; after 30 s the user is asked, except in
; passive and silent runs, which give up.
!macro WAIT_FOR_PROGRAM PREFIX
Function ${PREFIX}WaitForProgram
  StrCpy $0 0
  ${DoWhile} ${FileExists} "$INSTDIR\${PROGRAM_EXE}"
    ClearErrors
    FileOpen $1 "$INSTDIR\${PROGRAM_EXE}" a
    ${IfNot} ${Errors}
      FileClose $1
      ${Break}
    ${EndIf}
    IntOp $0 $0 + 1
    ${If} $0 >= 60
      ${If} $Passive == 1
      ${OrIf} ${Silent}
        DetailPrint "$(ProgramDidNotEnd)"
        Abort "$(ProgramDidNotEnd)"
      ${EndIf}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ProgramStillRuns)" /SD IDCANCEL IDRETRY +2
      Abort "$(ProgramDidNotEnd)"
      StrCpy $0 0
    ${EndIf}
    Sleep 500
  ${Loop}
FunctionEnd
!macroend
!insertmacro WAIT_FOR_PROGRAM ""
!insertmacro WAIT_FOR_PROGRAM "un."

; ---- Installing ------------------------------------------------------------

Section "${PRODUCT}" SecProgram
  SectionIn RO
  SetShellVarContext current
  Call WaitForProgram
  SetOutPath "$INSTDIR"
  File /r "${PROGRAM_DIR}\*.*"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\${PROGRAM_EXE}" "" "$INSTDIR\${ICON_FILE}" 0 SW_SHOWNORMAL "" "${DESCRIPTION}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${ICON_FILE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function .onInstSuccess
  ${If} $Restart == 1
    Exec '"$INSTDIR\${PROGRAM_EXE}" $ProgramArgs'
  ${EndIf}
FunctionEnd

; ---- Uninstalling ----------------------------------------------------------

Function un.onInit
  StrCpy $Passive 0
FunctionEnd

; The state folder (%LOCALAPPDATA%\ru.kamuro.cex: pairing, journal, device
; secret) is kept, so that a later installation goes on where this one was.
Section "Uninstall"
  SetShellVarContext current
  Call un.WaitForProgram
  Delete "${SHORTCUT}"
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  DeleteRegValue HKCU "${APPROVED_KEY}" "${PRODUCT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  RMDir /r "$INSTDIR"
SectionEnd
