; The Windows installer of Korvel, KorvelSetup-<version>.exe, built by scripts/package with makensis:
;
;   makensis -INPUTCHARSET UTF8 -DKORVEL_VERSION=1.0.0 -DKORVEL_FILE_VERSION=1.0.0.0
;     -DKORVEL_DIST=dist/windows -DKORVEL_RUNTIME=runtime.nsh -DKORVEL_OUTPUT=KorvelSetup-1.0.0.exe korvel.nsi
;
; KORVEL_DIST is the flat folder of the Windows build (both programs, the DLLs and plugin folders
; they load); KORVEL_RUNTIME lists what it holds beside the programs (macro KorvelRuntimeFiles).
; Each program gets a folder of its own below C:\Program Files\Korvel, with the runtime beside it:
; both keep a sync-config.json of their own layout beside the executable.
;
; Silent:  KorvelSetup-<version>.exe /S [/D=folder]      Uninstall.exe /S [/PURGE]
; The uninstaller keeps both programs' settings, state and logs unless "Ayarlar ve kayıtlar" is
; ticked, or /PURGE given in silent mode; it never touches a backup folder.

!ifndef KORVEL_VERSION | KORVEL_FILE_VERSION | KORVEL_DIST | KORVEL_RUNTIME | KORVEL_OUTPUT
  !error "scripts/package defines KORVEL_VERSION, KORVEL_FILE_VERSION, KORVEL_DIST, KORVEL_RUNTIME and KORVEL_OUTPUT"
!endif

Unicode true
; The programs are 64-bit: so is the installer (32-bit Windows does not start it), which then sees
; the 64-bit Program Files and registry.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true
; A file that cannot be replaced ends the install; it is never skipped.
AllowSkipFiles off

!include MUI2.nsh
!include LogicLib.nsh
!include Sections.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include "${KORVEL_RUNTIME}"

!define KORVEL_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvel"
!define KORVEL_SERVICE "KorvelServis"
!define KORVEL_SERVICE_KEY "SYSTEM\CurrentControlSet\Services\${KORVEL_SERVICE}"
!define KORVEL_MENU "$SMPROGRAMS\Korvel"
!define KORVEL_SERVIS_LINK "${KORVEL_MENU}\KorvelServis.lnk"
!define KORVEL_MANAGER_LINK "${KORVEL_MENU}\KorvelServer Manager.lnk"
; How long a stop may take: the service finishes a running dump (at most 300 s) and packs its
; archive first, which for a large dump takes minutes more.
!define KORVEL_STOP_WAIT_SECONDS 900
; The installation folder's access list: owned by the administrators, changed only by them and the
; system, read and run by users; nothing inherited from the folder above (a drive root lets every
; user change what is made in it). SE_FILE_OBJECT, and owner + list + protected list.
!define KORVEL_FOLDER_SDDL "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
!define KORVEL_FOLDER_SECURITY_INFO 0x80000005

Name "Korvel ${KORVEL_VERSION}"
OutFile "${KORVEL_OUTPUT}"
InstallDir "$PROGRAMFILES64\Korvel"
InstallDirRegKey HKLM "${KORVEL_UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show
BrandingText "Korvel ${KORVEL_VERSION}"

VIProductVersion "${KORVEL_FILE_VERSION}"
VIAddVersionKey /LANG=1055 "ProductName" "Korvel"
VIAddVersionKey /LANG=1055 "ProductVersion" "${KORVEL_VERSION}"
VIAddVersionKey /LANG=1055 "FileVersion" "${KORVEL_VERSION}"
VIAddVersionKey /LANG=1055 "FileDescription" "Korvel kurulumu"
VIAddVersionKey /LANG=1055 "CompanyName" "Korvel"
VIAddVersionKey /LANG=1055 "LegalCopyright" "2026 the Korvel developers"

Var ServiceWasRunning

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_COMPONENTSPAGE_TEXT_TOP "İşaretli olanlar kaldırılır. Ayarlar ve kayıtlar işaretlenmezse iki programın sync-config.json ve sync-state.json dosyaları ile logs klasörleri yerinde kalır. Yedekler hiçbir zaman silinmez."
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Turkish"

; --- the service, in the installer (an upgrade stops and restarts it) and in the uninstaller

!macro KorvelServiceFunctions UN
; $0 = 1 when the service is registered for the program in $INSTDIR: one registered for a copy
; elsewhere is not this installation's to stop or remove.
Function ${UN}ServiceIsHere
  ReadRegStr $1 HKLM "${KORVEL_SERVICE_KEY}" "ImagePath"
  ${If} $1 == '"$INSTDIR\Servis\KorvelServis.exe" /service'
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
FunctionEnd

; $0 = 1 when sc.exe reports the service stopped, or no longer knows it.
Function ${UN}ServiceIsStopped
  nsExec::ExecToStack '"$SYSDIR\sc.exe" query ${KORVEL_SERVICE}'
  Pop $0
  Pop $1
  ${If} $0 != 0
    StrCpy $0 1
    Return
  ${EndIf}
  ClearErrors
  ${WordFind} "$1" "STOPPED" "E+1{" $2
  ${If} ${Errors}
    StrCpy $0 0
  ${Else}
    StrCpy $0 1
  ${EndIf}
FunctionEnd

; Stops the service of this installation and waits for it, a bounded time; $ServiceWasRunning
; says whether it ran.
Function ${UN}StopServiceHere
  StrCpy $ServiceWasRunning 0
  Call ${UN}ServiceIsHere
  ${If} $0 != 1
    Return
  ${EndIf}
  Call ${UN}ServiceIsStopped
  ${If} $0 == 1
    Return
  ${EndIf}
  StrCpy $ServiceWasRunning 1
  DetailPrint "${KORVEL_SERVICE} servisi durduruluyor..."
  nsExec::ExecToLog '"$SYSDIR\sc.exe" stop ${KORVEL_SERVICE}'
  Pop $0
  StrCpy $3 0
  ${Do}
    Call ${UN}ServiceIsStopped
    ${If} $0 == 1
      ${ExitDo}
    ${EndIf}
    ${If} $3 >= ${KORVEL_STOP_WAIT_SECONDS}
      ; Its program cannot be replaced or removed while it runs: stop here rather than leave it
      ; half done and report success.
      StrCpy $R9 "${KORVEL_SERVICE} servisi ${KORVEL_STOP_WAIT_SECONDS} saniyede durmadı; hiçbir dosya değiştirilmedi."
      Call ${UN}FailWith
    ${EndIf}
    Sleep 1000
    IntOp $3 $3 + 1
  ${Loop}
FunctionEnd

; Ends the run with the message in $R9: shown (or, silent, in the details) and a non-zero exit code.
; A service it stopped runs again.
Function ${UN}FailWith
  DetailPrint "$R9"
  ${If} $ServiceWasRunning == 1
    nsExec::ExecToLog '"$SYSDIR\sc.exe" start ${KORVEL_SERVICE}'
    Pop $0
  ${EndIf}
  MessageBox MB_OK|MB_ICONSTOP "$R9" /SD IDOK
  SetErrorLevel 3
  Quit
FunctionEnd

!macroend
!insertmacro KorvelServiceFunctions ""
!insertmacro KorvelServiceFunctions "un."

; Waits until no running copy holds the program $R8 (a window of this installation left open):
; a program that runs cannot be replaced. Asks to close it, or, silent, ends the run.
Function WaitForClosedProgram
  StrCpy $4 0
  ${Do}
    ${IfNot} ${FileExists} "$R8"
      Return
    ${EndIf}
    ClearErrors
    FileOpen $1 "$R8" a
    ${IfNot} ${Errors}
      FileClose $1
      Return
    ${EndIf}
    ; A service that has just stopped may take a moment to let its program go.
    ${If} $4 < 10
      IntOp $4 $4 + 1
      Sleep 1000
      ${Continue}
    ${EndIf}
    StrCpy $R9 "$R8 açık; kapatılmadan güncellenemez."
    ${If} ${Silent}
      Call FailWith
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$R9$\r$\nPencereyi kapatıp Yeniden Dene'ye basın." IDRETRY +2
    Call FailWith
  ${Loop}
FunctionEnd

; --- installing

!macro InstallRuntimeFolder FOLDER
  CreateDirectory "$0\${FOLDER}"
!macroend
!macro InstallRuntimeFile PATH
  File "/oname=${PATH}" "${KORVEL_DIST}/${PATH}"
!macroend

; A program with the runtime beside it, in its own folder.
!macro InstallProgram FOLDER EXE
  StrCpy $0 "$INSTDIR\${FOLDER}"
  SetOutPath "$0"
  File "${KORVEL_DIST}/${EXE}"
  !insertmacro KorvelRuntimeFolders InstallRuntimeFolder
  !insertmacro KorvelRuntimeFiles InstallRuntimeFile
!macroend

; The menu entry runs the program as administrator: both windows write their settings beside the
; program below Program Files and change services.
!macro CreateAdminShortcut LINK FOLDER EXE DESCRIPTION
  SetOutPath "$INSTDIR\${FOLDER}"
  CreateShortcut "${LINK}" "$INSTDIR\${FOLDER}\${EXE}" "" "$INSTDIR\${FOLDER}\${EXE}" 0 SW_SHOWNORMAL "" "${DESCRIPTION}"
  ; The link's flags (offset 0x14, little-endian): 0x2000 is "run as administrator".
  FileOpen $1 "${LINK}" a
  FileSeek $1 0x15 SET
  FileReadByte $1 $2
  IntOp $2 $2 | 0x20
  FileSeek $1 0x15 SET
  FileWriteByte $1 $2
  FileClose $1
!macroend

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; Makes $INSTDIR a folder only administrators can change, or ends the install: the service runs
; its program from there and an administrator runs the windows and the uninstaller.
Function SecureInstallFolder
  CreateDirectory "$INSTDIR"
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${KORVEL_FOLDER_SDDL}", i 1, *p .r1, p 0) i .r0'
  ${If} $0 == 0
    StrCpy $R9 "Kurulum klasörünün erişim listesi hazırlanamadı."
    Call FailWith
  ${EndIf}
  System::Call 'advapi32::GetSecurityDescriptorOwner(p r1, *p .r2, *i .r3) i .r0'
  System::Call 'advapi32::GetSecurityDescriptorDacl(p r1, *i .r3, *p .r4, *i .r5) i .r0'
  System::Call 'advapi32::SetNamedSecurityInfoW(w "$INSTDIR", i 1, i ${KORVEL_FOLDER_SECURITY_INFO}, p r2, p 0, p r4, p 0) i .r0'
  System::Call 'kernel32::LocalFree(p r1)'
  ${If} $0 != 0
    StrCpy $R9 "$INSTDIR yalnız yöneticilerin değiştirebileceği bir klasör yapılamadı (hata $0); kurulum yapılmadı."
    Call FailWith
  ${EndIf}
FunctionEnd

Section "Korvel" SecKorvel
  SectionIn RO
  StrCpy $R8 "$INSTDIR\Manager\KorvelManager.exe"
  Call WaitForClosedProgram
  Call StopServiceHere
  ; What still holds the service's program now is its control panel.
  StrCpy $R8 "$INSTDIR\Servis\KorvelServis.exe"
  Call WaitForClosedProgram
  Call SecureInstallFolder

  !insertmacro InstallProgram "Servis" "KorvelServis.exe"
  !insertmacro InstallProgram "Manager" "KorvelManager.exe"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "${KORVEL_MENU}"
  !insertmacro CreateAdminShortcut "${KORVEL_SERVIS_LINK}" "Servis" "KorvelServis.exe" \
    "Senkronizasyon servisinin ayarları, bağlantı testleri, servis ve yedekleme"
  !insertmacro CreateAdminShortcut "${KORVEL_MANAGER_LINK}" "Manager" "KorvelManager.exe" \
    "KorvelServer sunucusunun ayarları, servisi ve kayıtları"

  WriteRegStr HKLM "${KORVEL_UNINSTALL_KEY}" "DisplayName" "Korvel"
  WriteRegStr HKLM "${KORVEL_UNINSTALL_KEY}" "DisplayVersion" "${KORVEL_VERSION}"
  WriteRegStr HKLM "${KORVEL_UNINSTALL_KEY}" "Publisher" "Korvel"
  WriteRegStr HKLM "${KORVEL_UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Servis\KorvelServis.exe"
  WriteRegStr HKLM "${KORVEL_UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${KORVEL_UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${KORVEL_UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${KORVEL_UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${KORVEL_UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${KORVEL_UNINSTALL_KEY}" "EstimatedSize" $0

  ; An upgrade gives back the running service it stopped.
  ${If} $ServiceWasRunning == 1
    DetailPrint "${KORVEL_SERVICE} servisi yeniden başlatılıyor..."
    nsExec::ExecToLog '"$SYSDIR\sc.exe" start ${KORVEL_SERVICE}'
    Pop $0
  ${EndIf}
SectionEnd

; --- uninstalling

!macro RemoveRuntimeFile PATH
  Delete /REBOOTOK "$0\${PATH}"
!macroend
!macro RemoveRuntimeFolder FOLDER
  RMDir "$0\${FOLDER}"
!macroend

; A program and the runtime beside it; the folder itself goes at the end, when empty.
!macro RemoveProgram FOLDER EXE
  StrCpy $0 "$INSTDIR\${FOLDER}"
  Delete /REBOOTOK "$0\${EXE}"
  !insertmacro KorvelRuntimeFiles RemoveRuntimeFile
  !insertmacro KorvelRuntimeFolders RemoveRuntimeFolder
!macroend

; A program's settings, state and logs: what an interrupted save left beside the settings too.
; A backup folder set inside logs keeps its archives (and logs itself then stays).
!macro RemoveSettings FOLDER
  StrCpy $0 "$INSTDIR\${FOLDER}"
  Delete "$0\sync-config.json"
  Delete "$0\sync-state.json"
  Delete "$0\sync-clocks.json"
  Delete "$0\sync-config.json.??????"
  Delete "$0\sync-state.json.??????"
  Delete "$0\sync-clocks.json.??????"
  Call un.RemoveLogFiles
!macroend

; The files directly in $0\logs, archives and dumps aside; then the folder when empty.
Function un.RemoveLogFiles
  FindFirst $1 $2 "$0\logs\*"
  ${DoWhile} $2 != ""
    StrCpy $3 $2 4 -4
    ; A folder (a backup folder set below logs), an archive or a dump stays.
    ${IfNot} ${FileExists} "$0\logs\$2\*.*"
    ${AndIf} $3 != ".zip"
    ${AndIf} $3 != ".sql"
      Delete "$0\logs\$2"
    ${EndIf}
    FindNext $1 $2
  ${Loop}
  FindClose $1
  RMDir "$0\logs"
FunctionEnd

Section "un.Programlar ve kısayollar" UnSecPrograms
  SectionIn RO
  Call un.StopServiceHere
  Call un.ServiceIsHere
  ${If} $0 == 1
    DetailPrint "${KORVEL_SERVICE} servisi kaldırılıyor..."
    nsExec::ExecToLog '"$SYSDIR\sc.exe" delete ${KORVEL_SERVICE}'
    Pop $0
  ${EndIf}

  !insertmacro RemoveProgram "Servis" "KorvelServis.exe"
  !insertmacro RemoveProgram "Manager" "KorvelManager.exe"
  Delete "${KORVEL_SERVIS_LINK}"
  Delete "${KORVEL_MANAGER_LINK}"
  RMDir "${KORVEL_MENU}"
SectionEnd

Section /o "un.Ayarlar ve kayıtlar" UnSecSettings
  !insertmacro RemoveSettings "Servis"
  !insertmacro RemoveSettings "Manager"
SectionEnd

; Last: the folders when empty (what the installer did not bring keeps its folder), then the
; entry among the installed programs.
Section "-un.Folders"
  RMDir "$INSTDIR\Servis"
  RMDir "$INSTDIR\Manager"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  ${If} ${RebootFlag}
    DetailPrint "Açık bir Korvel penceresinin dosyaları bilgisayar yeniden başlatılınca silinecek."
  ${EndIf}
  DeleteRegKey HKLM "${KORVEL_UNINSTALL_KEY}"
SectionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  ; /PURGE: the settings and logs go too, as if ticked.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PURGE" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSecSettings}
  ${EndIf}
FunctionEnd
