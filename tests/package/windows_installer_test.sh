#!/usr/bin/env bash
# The Windows installer under wine, in a wine prefix of its own: installed silently, the installed
# KorvelServis.exe registering its service on wine's service manager and running it, installed
# again over the running service, then removed silently: once keeping the settings and logs, once
# with /PURGE removing them, once unused beside a service that a copy elsewhere registered.
# Needs wine (scripts/windows installs it), not root.
#
#   windows_installer_test.sh [--installer KorvelSetup-<version>.exe] [DIST_DIR]
#
# DIST_DIR is the Windows build the installer carries (default dist/windows/); without
# --installer, scripts/package builds the installer from it first.
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
skip() { echo "windows_installer_test: skipped: $*"; exit 77; }

installer=""
if [ "${1:-}" = --installer ]; then
  installer=$(realpath "$2") || exit 2
  shift 2
fi
dist=$(realpath "${1:-$source_dir/dist/windows}") || exit 2
command -v wine >/dev/null || skip "wine is missing (scripts/windows installs it)"
for exe in KorvelServis.exe KorvelManager.exe; do
  [ -f "$dist/$exe" ] || skip "$dist has no $exe (scripts/windows with Qt builds both)"
done

work=$(mktemp -d -t korvel-windows-installer-test-XXXXXX)
# A prefix of the test's own: wine's Mono and Gecko are not offered, and the installer's menu
# entries stay inside it rather than appearing on this machine's desktop.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
  wineserver -k >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

failures=0 checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  checks=$((checks + 1))
  if "$@"; then echo "ok: $what"; else fail "$what"; fi
}
fatal() { echo "FAIL: $*"; echo "windows_installer_test: $checks checks, $((failures + 1)) failed"; exit 1; }

# --- the installer and a fresh prefix
if [ -z "$installer" ]; then
  installer=$("$source_dir/scripts/package" --windows "$dist" --output "$work" 2>"$work/package.err") ||
    fatal "scripts/package --windows: $(cat "$work/package.err")"
fi
version=$(basename "$installer" .exe)
version=${version#KorvelSetup-}
# The prefix is made and its setup waited for: it goes on in the background and would undo what
# the test registers meanwhile. Then one wine session for the whole test, as a service lives only
# as long as its session; its services start here, without the test's pipes.
wineboot -i >/dev/null 2>&1 </dev/null
wineserver -w
wineserver -p >/dev/null 2>&1
wine sc query >/dev/null 2>&1 </dev/null

drive=$WINEPREFIX/drive_c
korvel=$drive/Program\ Files/Korvel
servis=$korvel/Servis
manager=$korvel/Manager
menu=$drive/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Korvel
win_korvel='C:\Program Files\Korvel'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvel'
service_key='HKLM\System\CurrentControlSet\Services\KorvelServis'
# What the build holds beside the programs: each program's folder gets all of it.
mapfile -t runtime < <(cd "$dist" && find . -type f ! -path ./KorvelServis.exe ! -path ./KorvelManager.exe \
  -printf '%P\n' | LC_ALL=C sort)
mapfile -t runtime_folders < <(cd "$dist" && find . -mindepth 1 -type d -printf '%P\n')

present() { for p in "$@"; do [ -e "$p" ] || { echo "  $p is missing"; return 1; }; done; }
absent() { for p in "$@"; do [ ! -e "$p" ] && [ ! -L "$p" ] || { echo "  $p is still there"; return 1; }; done; }
same_file() { cmp -s "$1" "$2" || { echo "  $2 differs from $1 or is missing"; return 1; }; }
holds() { grep -qF -- "$2" "$1" 2>/dev/null || { echo "  $1 does not hold: $2"; return 1; }; }
# Waits up to 20 s for a file to hold TEXT, as a running program writes it.
wait_for() {
  for _ in $(seq 1 100); do grep -qF -- "$2" "$1" 2>/dev/null && return 0; sleep 0.2; done
  echo "  $1 never held: $2"
  return 1
}
holds_times() {  # holds_times FILE COUNT TEXT
  local count
  count=$(grep -cF -- "$3" "$1" 2>/dev/null)
  [ "${count:-0}" -eq "$2" ] || { echo "  $1 holds ${count:-0} times, expected $2: $3"; return 1; }
}
# A program's folder holds the program and the whole runtime, as the build has them.
program_installed() {  # program_installed FOLDER EXE
  local file
  same_file "$dist/$2" "$1/$2" || return 1
  for file in "${runtime[@]}"; do same_file "$dist/$file" "$1/$file" || return 1; done
}
program_removed() {  # program_removed FOLDER EXE
  local file folder
  absent "$1/$2" || return 1
  for file in "${runtime[@]}"; do absent "$1/$file" || return 1; done
  for folder in "${runtime_folders[@]}"; do absent "$1/$folder" || return 1; done
}
# One value of a registry key as `reg query` prints it ("" when there is none).
reg_value() {  # reg_value KEY NAME
  wine reg query "$1" /v "$2" 2>/dev/null </dev/null | tr -d '\r' | sed -nE "s/^ +$2 +REG_[A-Z_]+ +//p"
}
reg_is() {  # reg_is KEY NAME EXPECTED
  local actual
  actual=$(reg_value "$1" "$2")
  [ "$actual" = "$3" ] || { echo "  $1 $2 is '$actual', expected '$3'"; return 1; }
}
key_exists() { wine reg query "$1" >/dev/null 2>&1 </dev/null; }
key_absent() { ! key_exists "$1" || { echo "  $1 is still there"; return 1; }; }
service_state() { wine sc query KorvelServis 2>/dev/null </dev/null | tr -d '\r' | sed -nE 's/^ *STATE +: [0-9]+ +//p'; }
service_absent() { [ -z "$(service_state)" ] && key_absent "$service_key"; }
wait_for_state() {  # up to 30 s
  for _ in $(seq 1 60); do [ "$(service_state)" = "$1" ] && return 0; sleep 0.5; done
  echo "  the service's state is '$(service_state)', expected $1"
  return 1
}
# The menu entry's target, as the link's local path, and its "run as administrator" flag (0x2000).
shortcut_runs() {  # shortcut_runs LINK TARGET
  [ -f "$1" ] || { echo "  $1 is missing"; return 1; }
  strings -n 8 "$1" | grep -qxF -- "$2" || { echo "  $1 does not start $2"; return 1; }
  local flags
  flags=$(od -An -tu1 -j21 -N1 "$1" | tr -d ' ')
  [ $((flags & 0x20)) -ne 0 ] || { echo "  $1 does not run its program as administrator"; return 1; }
}
install_silently() {
  wine "$installer" /S </dev/null >"$work/install.out" 2>&1 || fatal "$installer /S: exit $?: $(cat "$work/install.out")"
}
# The uninstaller copies itself away and returns at once; the entry among the installed programs
# goes last, so the removal is over when it is gone (the service's stop may take a while).
uninstall_silently() {  # uninstall_silently [SWITCH...]
  wine "$win_korvel\\Uninstall.exe" /S "$@" </dev/null >"$work/uninstall.out" 2>&1 ||
    fatal "Uninstall.exe /S $*: exit $?: $(cat "$work/uninstall.out")"
  for _ in $(seq 1 300); do key_exists "$uninstall_key" || return 0; sleep 0.5; done
  fatal "Uninstall.exe /S $* did not finish within 150 s"
}
register_service() {
  wine "$win_korvel\\Servis\\KorvelServis.exe" /install </dev/null >"$work/servis.out" 2>&1
}
# Wine's service manager registers a service under its own account but cannot start it so (nor
# change the account with sc config): the test registers it again as the system account to run it.
run_as_system_account() {
  wine sc delete KorvelServis </dev/null >/dev/null 2>&1
  wine sc create KorvelServis binPath= "\"$win_korvel\\Servis\\KorvelServis.exe\" /service" start= auto \
    DisplayName= "KorvelServis Sync" </dev/null >/dev/null 2>&1
}
# The unix rights of a folder under wine, which keeps an access list as them: no write for others
# once only the administrators and the system may change it (wine's own user stands for both).
others_cannot_write() {
  local mode
  mode=$(stat -c %a "$1")
  [ $((8#$mode & 8#002)) -eq 0 ] || { echo "  $1 has the rights $mode"; return 1; }
}

# --- installed: both programs each in its folder, the menu, the entry among the installed programs
install_silently
check "installed into the 64-bit Program Files" present "$korvel"
check "KorvelServis.exe with the runtime in Servis" program_installed "$servis" KorvelServis.exe
check "KorvelManager.exe with the runtime in Manager" program_installed "$manager" KorvelManager.exe
check "the settings of the two programs never share a folder" absent "$korvel/KorvelServis.exe" \
  "$servis/KorvelManager.exe" "$manager/KorvelServis.exe"
check "the uninstaller" present "$korvel/Uninstall.exe"
check "menu entry of the panel, run as administrator" \
  shortcut_runs "$menu/KorvelServis.lnk" "$win_korvel\\Servis\\KorvelServis.exe"
check "menu entry of the manager, run as administrator" \
  shortcut_runs "$menu/KorvelServer Manager.lnk" "$win_korvel\\Manager\\KorvelManager.exe"
for value in "DisplayName Korvel" "DisplayVersion $version" "Publisher Korvel" "InstallLocation $win_korvel" \
  "UninstallString \"$win_korvel\\Uninstall.exe\"" "QuietUninstallString \"$win_korvel\\Uninstall.exe\" /S" \
  "NoModify 0x1" "NoRepair 0x1"; do
  check "installed programs' entry: ${value%% *}" reg_is "$uninstall_key" "${value%% *}" "${value#* }"
done
size_kb=$(( $(reg_value "$uninstall_key" EstimatedSize) ))
actual_kb=$(du -sk "$korvel" | cut -f1)
check "installed programs' entry: EstimatedSize $size_kb KB for $actual_kb KB" \
  test "$size_kb" -gt $((actual_kb * 9 / 10)) -a "$size_kb" -lt $((actual_kb * 11 / 10))
check "the entry is in the 64-bit registry" key_absent 'HKLM\Software\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall\Korvel'

# --- the service registered by the installed program, running; then an upgrade over it
check "KorvelServis.exe /install" register_service
check "the service is registered" test "$(service_state)" = STOPPED
check "the service runs the installed program" \
  reg_is "$service_key" ImagePath "\"$win_korvel\\Servis\\KorvelServis.exe\" /service"
check "the service starts with the system" reg_is "$service_key" Start 0x2
check "the service runs as its own account" reg_is "$service_key" ObjectName 'NT SERVICE\KorvelServis'
check "/install made the settings, state and log folder the account is given" \
  present "$servis/sync-config.json" "$servis/sync-state.json" "$servis/logs"
check "the installation folder is changed by administrators only" others_cannot_write "$korvel"
run_as_system_account
wine sc start KorvelServis </dev/null >/dev/null 2>&1
check "the service runs" wait_for_state RUNNING
check "the service writes its log beside it" wait_for "$servis/logs/sync.log" "=== KorvelServis Başlatıldı ==="
install_silently
check "installing again stops the running service" holds "$servis/logs/sync.log" "=== KorvelServis Durduruldu ==="
check "…and starts it again" wait_for_state RUNNING
check "…and keeps its settings" present "$servis/sync-config.json"
check "…and the programs" program_installed "$servis" KorvelServis.exe

# --- an upgrade while the service dumps: it waits for the dump and its archive, and succeeds
standin=$source_dir/build-windows/tests/windows/standin_dump.exe
if [ -f "$standin" ]; then
  wine sc stop KorvelServis </dev/null >/dev/null 2>&1
  wait_for_state STOPPED >/dev/null
  cp "$servis/sync-config.json" "$work/sync-config.json"
  mkdir -p "$servis/mariadb/bin" "$drive/KorvelYedek"
  cp "$standin" "$servis/mariadb/bin/mysqldump.exe"
  echo 20 >"$servis/mariadb/bin/sleep"
  python3 - "$servis/sync-config.json" <<'PY'
import json, sys
path = sys.argv[1]
with open(path, encoding="utf-8-sig") as f:
    config = json.load(f)
config["sync"]["aktif"] = False
config["backup"].update({"aktif": True, "klasor": "C:\\KorvelYedek", "saat1": 0, "saat2": 0})
with open(path, "w", encoding="utf-8-sig") as f:  # as the program writes it
    json.dump(config, f)
PY
  wine sc start KorvelServis </dev/null >/dev/null 2>&1
  dump_started() {
    for _ in $(seq 1 120); do ls "$drive/KorvelYedek"/*.sql >/dev/null 2>&1 && return 0; sleep 0.5; done
    echo "  no dump began"; return 1
  }
  check "the service begins a slow dump" dump_started
  install_silently
  check "an upgrade during a dump waits for its archive" sh -c "ls '$drive/KorvelYedek'/*.zip >/dev/null 2>&1"
  check "…and starts the service again" wait_for_state RUNNING
  cp "$work/sync-config.json" "$servis/sync-config.json"
  rm -rf "$servis/mariadb" "$drive/KorvelYedek"
else
  echo "windows_installer_test: the upgrade during a dump is left out: no $standin (scripts/windows builds it)"
fi

# --- an upgrade while a copy of the program runs (a window left open): refused, never reported done
wine "$win_korvel\\Servis\\KorvelServis.exe" /service </dev/null >"$work/open.out" 2>&1 &
open_pid=$!
sleep 3
wine "$installer" /S </dev/null >"$work/install-open.out" 2>&1
open_status=$?
check "an upgrade while the program runs ends with a non-zero exit code" test "$open_status" -ne 0
check "…and the service runs again" wait_for_state RUNNING
kill "$open_pid" 2>/dev/null
wait "$open_pid" 2>/dev/null
install_silently
check "once it is closed the upgrade succeeds" program_installed "$servis" KorvelServis.exe

# What else the program folders hold in use: the manager's settings, state and the managed
# server's log, an interrupted save, backups inside logs and in the default backup folder, and the
# managed server, which the installer does not bring.
mkdir -p "$manager/logs" "$servis/logs/yedek" "$drive/KorvelBackup"
echo '{}' >"$manager/sync-config.json"
echo '{}' >"$manager/sync-state.json"
echo log >"$manager/logs/korvel.log"
echo server >"$manager/KorvelServer.exe"
echo '{}' >"$servis/sync-state.json"
echo pass >"$servis/sync-config.json.ab12cd"
echo log >"$servis/logs/yedekleme.log"
echo zip >"$servis/logs/korveldb_2026-01-05_21-00.zip"
echo zip >"$servis/logs/yedek/korveldb_2026-01-06_11-00.zip"
echo zip >"$drive/KorvelBackup/korveldb_2026-01-05_11-00.zip"
settings=("$servis/sync-config.json" "$servis/sync-state.json" "$servis/sync-config.json.ab12cd"
  "$servis/logs/sync.log" "$servis/logs/yedekleme.log"
  "$manager/sync-config.json" "$manager/sync-state.json" "$manager/logs/korvel.log")
backups=("$servis/logs/korveldb_2026-01-05_21-00.zip" "$servis/logs/yedek/korveldb_2026-01-06_11-00.zip"
  "$drive/KorvelBackup/korveldb_2026-01-05_11-00.zip")

# --- removed: the service stopped and unregistered; settings, logs and backups stay
stops_before=$(grep -cF "=== KorvelServis Durduruldu ===" "$servis/logs/sync.log")
uninstall_silently
# Stopped once more by the removal (removed while running, it would log no stop).
check "removal stops the service first" \
  holds_times "$servis/logs/sync.log" $((stops_before + 1)) "=== KorvelServis Durduruldu ==="
check "removal unregisters the service" service_absent
check "removal takes KorvelServis.exe and its runtime" program_removed "$servis" KorvelServis.exe
check "removal takes KorvelManager.exe and its runtime" program_removed "$manager" KorvelManager.exe
check "removal takes the uninstaller" absent "$korvel/Uninstall.exe"
check "removal takes the menu entries" absent "$menu"
check "removal takes the entry among the installed programs" key_absent "$uninstall_key"
check "removal keeps settings, state and logs" present "${settings[@]}"
check "removal keeps the backups" present "${backups[@]}"
check "removal keeps what the installer did not bring" present "$manager/KorvelServer.exe"

# --- removed with /PURGE: settings and logs go; backups and what the installer did not bring stay
install_silently
check "installing again over kept settings" program_installed "$servis" KorvelServis.exe
check "KorvelServis.exe /install again" register_service
uninstall_silently /PURGE
check "purge unregisters the service" service_absent
check "purge takes the programs" program_removed "$servis" KorvelServis.exe
check "purge takes the manager" program_removed "$manager" KorvelManager.exe
check "purge removes settings, state and logs" absent "${settings[@]}" "$manager/logs"
check "purge keeps every backup" present "${backups[@]}"
check "purge keeps what the installer did not bring" present "$manager/KorvelServer.exe"
check "purge takes the menu entries" absent "$menu"
check "purge takes the entry among the installed programs" key_absent "$uninstall_key"

# --- a folder of one's own choosing, open to every user as a drive root makes it: closed first
# (NSIS takes /D= unquoted: a folder without blanks.)
mkdir -p "$drive/KorvelOrtak"
chmod 0777 "$drive/KorvelOrtak"
wine "$installer" /S '/D=C:\KorvelOrtak' </dev/null >"$work/install-own.out" 2>&1
check "a folder of one's own choosing is installed into" present "$drive/KorvelOrtak/Servis/KorvelServis.exe"
check "…and changed by administrators only" others_cannot_write "$drive/KorvelOrtak"
wine 'C:\KorvelOrtak\Uninstall.exe' /S </dev/null >/dev/null 2>&1
for _ in $(seq 1 300); do key_exists "$uninstall_key" || break; sleep 0.5; done
rm -rf "$drive/KorvelOrtak"

# --- an unused install removed without a trace; a service a copy elsewhere registered stays
rm -rf "$korvel" "$drive/KorvelBackup"
install_silently
mkdir -p "$drive/Korvel Kopya"
cp -r "$servis/." "$drive/Korvel Kopya/"
wine 'C:\Korvel Kopya\KorvelServis.exe' /install </dev/null >"$work/copy.out" 2>&1
check "a copy elsewhere registers its service" reg_is "$service_key" ImagePath "\"C:\\Korvel Kopya\\KorvelServis.exe\" /service"
uninstall_silently
check "an unused install is removed without a trace" absent "$korvel" "$menu"
check "the service of a copy elsewhere stays" reg_is "$service_key" ImagePath "\"C:\\Korvel Kopya\\KorvelServis.exe\" /service"
wine sc delete KorvelServis </dev/null >/dev/null 2>&1

echo "windows_installer_test: $checks checks, $failures failed"
[ "$failures" -eq 0 ]
