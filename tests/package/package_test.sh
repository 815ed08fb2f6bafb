#!/usr/bin/env bash
# The Debian package on this machine: built by scripts/package from the build tree, read by
# lintian, installed with dpkg, the service registered by the installed program, both programs
# used as the service account and as root would, then installed again, removed and purged.
# Needs root; gives the machine back as it found it, also when a check fails.
#
#   package_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
build_dir=$2
skip() { echo "package_test: skipped: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "needs root to install the package with dpkg"
status=$(dpkg-query -W -f='${db:Status-Status}' korvel 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] || skip "the korvel package is on this machine ($status)"
for path in /opt/korvel /etc/systemd/system/KorvelServis.service; do
  [ ! -e "$path" ] && [ ! -L "$path" ] || skip "$path exists on this machine"
done

account=korvel
unit=/etc/systemd/system/KorvelServis.service
wanted=/etc/systemd/system/multi-user.target.wants/KorvelServis.service
servis=/opt/korvel/servis
manager=/opt/korvel/manager
account_before=$(getent passwd "$account" >/dev/null && echo yes || echo no)
group_before=$(getent group "$account" >/dev/null && echo yes || echo no)
cd /
work=$(mktemp -d -t korvel-package-test-XXXXXX)
chmod 0755 "$work"
pids=()

cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  status=$(dpkg-query -W -f='${db:Status-Status}' korvel 2>/dev/null || true)
  if [ -n "$status" ] && [ "$status" != not-installed ] && ! dpkg --purge korvel >/dev/null 2>&1; then
    # A maintainer script that fails must not leave the package half removed on this machine.
    for script in prerm postrm; do
      [ -e "/var/lib/dpkg/info/korvel.$script" ] && printf '#!/bin/sh\nexit 0\n' >"/var/lib/dpkg/info/korvel.$script"
    done
    dpkg --purge --force-remove-reinstreq korvel >/dev/null 2>&1 || echo "package_test: cannot purge korvel" >&2
  fi
  rm -f "$wanted" "$unit"
  rm -rf /opt/korvel
  for dir in /opt/korvel /opt/korvel/servis /opt/korvel/manager; do
    dpkg-statoverride --list "$dir" >/dev/null 2>&1 && dpkg-statoverride --remove "$dir"
  done
  [ "$account_before" = yes ] || userdel "$account" 2>/dev/null
  [ "$group_before" = yes ] || groupdel "$account" 2>/dev/null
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
  "$@" || fail "$what"
}
fatal() { echo "FAIL: $*"; echo "package_test: $checks checks, $((failures + 1)) failed"; exit 1; }

owned() {  # owned PATH OWNER:GROUP MODE (octal, as stat prints it)
  local actual
  actual=$(stat -c '%U:%G %a' "$1" 2>/dev/null) || { echo "  $1 is missing"; return 1; }
  [ "$actual" = "$2 $3" ] || { echo "  $1 is $actual, expected $2 $3"; return 1; }
}
present() { for p in "$@"; do [ -e "$p" ] || { echo "  $p is missing"; return 1; }; done; }
absent() { for p in "$@"; do [ ! -e "$p" ] && [ ! -L "$p" ] || { echo "  $p is still there"; return 1; }; done; }
holds_line() { grep -qxF -- "$2" "$1" || { echo "  $1 lacks the line: $2"; return 1; }; }
account_exists() { getent passwd "$account" >/dev/null; }
as_account() { setpriv --reuid="$account" --regid="$account" --init-groups -- "$@"; }
no_overrides() {
  for dir in /opt/korvel /opt/korvel/servis /opt/korvel/manager; do
    ! dpkg-statoverride --list "$dir" >/dev/null || { echo "  $dir keeps its ownership override"; return 1; }
  done
}
# Waits up to 20 s for a file to exist and to hold TEXT.
wait_for() {
  for _ in $(seq 1 100); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.2
  done
  echo "  $1 never held: $2"
  return 1
}

# --- the package and lintian
deb=$("$source_dir/scripts/package" --from "$build_dir" --output "$work" 2>"$work/package.err") ||
  fatal "scripts/package: $(cat "$work/package.err")"
lintian_out=$(lintian --fail-on error,warning "$deb" 2>&1)
lintian_rc=$?
check "lintian reports an error or a warning without an override:
$lintian_out" test "$lintian_rc" -eq 0

# --- installed: files, owners, modes, the account
dpkg -i "$deb" >"$work/dpkg.out" 2>&1 || fatal "dpkg -i: $(cat "$work/dpkg.out")"
check "$servis belongs to $account" owned "$servis" "$account:$account" 755
# Root runs the programs from the menu: no other account may replace them or their folders.
for dir in /opt/korvel "$manager"; do check "$dir belongs to root" owned "$dir" root:root 755; done
check "KorvelServis installed" owned "$servis/KorvelServis" root:root 755
check "KorvelManager installed" owned "$manager/KorvelManager" root:root 755
for file in /usr/share/applications/korvel-servis.desktop /usr/share/applications/korvel-manager.desktop \
  /usr/share/icons/hicolor/scalable/apps/korvel-servis.svg /usr/share/icons/hicolor/scalable/apps/korvel-manager.svg \
  /usr/share/polkit-1/actions/org.korvel.policy /usr/share/doc/korvel/copyright; do
  check "$file installed" owned "$file" root:root 644
done
IFS=: read -r _ _ uid _ _ _ shell < <(getent passwd "$account")
check "$account is a system account without a login (uid $uid, shell $shell)" \
  test "${uid:-1000}" -lt 1000 -a "$shell" = /usr/sbin/nologin

# Each menu entry starts an installed program through pkexec, and the policy for exactly that
# path lets the window open; otherwise pkexec refuses the display.
policy_gui=$(awk -F'[<>]' '
  /<action /                                    { path = ""; gui = "" }
  /org.freedesktop.policykit.exec.path"/        { path = $3 }
  /org.freedesktop.policykit.exec.allow_gui"/   { gui = $3 }
  /<\/action>/                                  { print path, gui }' /usr/share/polkit-1/actions/org.korvel.policy)
for entry in korvel-servis korvel-manager; do
  desktop=/usr/share/applications/$entry.desktop
  program=$(sed -n 's/^Exec=pkexec \(\/[^ ]*\)$/\1/p' "$desktop")
  check "$entry: Exec starts an installed program through pkexec" test -n "$program" -a -x "$program"
  check "$entry: the policy for $program allows the window" grep -qxF "$program true" <<<"$policy_gui"
  check "$entry: Icon is the installed one" \
    test -e "/usr/share/icons/hicolor/scalable/apps/$(sed -n 's/^Icon=//p' "$desktop").svg"
  check "$entry: desktop-file-validate" desktop-file-validate "$desktop"
done

# --- the service registered by the installed program runs as the account
check "KorvelServis --install" "$servis/KorvelServis" --install
check "unit runs as $account" holds_line "$unit" "User=$account"
check "unit's group is $account's" holds_line "$unit" "Group=$account"
check "unit runs the installed program" holds_line "$unit" "ExecStart=\"$servis/KorvelServis\" /service"
check "unit may write the program's folder" holds_line "$unit" "ReadWritePaths=\"$servis\""
check "unit may not replace the program" holds_line "$unit" "ReadOnlyPaths=\"$servis/KorvelServis\""
check "unit enabled" test "$(readlink "$wanted")" = "$unit"
check "systemd-analyze verify" systemd-analyze verify "$unit"

# --- used: the service as the account, a window as root (as pkexec starts it from the menu)
# With the unit's umask; started directly, so that its id is the program's.
(umask 0077 && exec setpriv --reuid="$account" --regid="$account" --init-groups -- \
  "$servis/KorvelServis" /service) >"$work/service.out" 2>&1 &
pids+=($!)
check "the service starts as $account and logs" wait_for "$servis/logs/sync.log" "=== KorvelServis Başlatıldı ==="
kill -TERM "${pids[-1]}" 2>/dev/null
check "the service stops" wait_for "$servis/logs/sync.log" "=== KorvelServis Durduruldu ==="
wait "${pids[-1]}" 2>/dev/null
QT_QPA_PLATFORM=offscreen "$manager/KorvelManager" >"$work/manager.out" 2>&1 &
pids+=($!)
check "KorvelManager run as root writes its settings" wait_for "$manager/sync-config.json" '"server"'
kill -TERM "${pids[-1]}" 2>/dev/null
wait "${pids[-1]}" 2>/dev/null
check "the service's settings" owned "$servis/sync-config.json" "$account:$account" 600
check "the service's log" owned "$servis/logs/sync.log" "$account:$account" 600
check "settings made by the window as root go to the folder's owner" \
  owned "$manager/sync-config.json" root:root 600
# What else a branch's folders hold: the state, the managed server with its log, an interrupted
# save, a backup folder beside the program and one set inside logs/.
{ echo '{}' >"$manager/sync-state.json" && mkdir -p "$manager/logs" &&
  echo log >"$manager/logs/korvel.log" && echo server >"$manager/KorvelServer"; } || fatal "cannot write $manager"
as_account sh -c "
  echo '{}' >$servis/sync-state.json &&
  echo pass >$servis/sync-config.json.Ab12Cd &&
  mkdir -p $servis/yedek $servis/logs/yedek &&
  echo zip >$servis/yedek/korveldb_2026-01-05_11-00.zip &&
  echo zip >$servis/logs/korveldb_2026-01-05_21-00.zip &&
  echo zip >$servis/logs/yedek/korveldb_2026-01-06_11-00.zip" || fatal "cannot write as $account"
settings=("$servis/sync-config.json" "$servis/sync-state.json" "$servis/logs/sync.log"
  "$manager/sync-config.json" "$manager/sync-state.json" "$manager/logs/korvel.log")
backups=("$servis/yedek/korveldb_2026-01-05_11-00.zip" "$servis/logs/korveldb_2026-01-05_21-00.zip"
  "$servis/logs/yedek/korveldb_2026-01-06_11-00.zip")

# --- installed again (an upgrade): the service's folder stays the account's, the service registered
dpkg -i "$deb" >"$work/dpkg.out" 2>&1 || fatal "dpkg -i over the installed package: $(cat "$work/dpkg.out")"
check "$servis still belongs to $account after an upgrade" owned "$servis" "$account:$account" 755
for dir in /opt/korvel "$manager"; do check "$dir still belongs to root after an upgrade" owned "$dir" root:root 755; done
check "the service stays registered over an upgrade" present "$unit" "$wanted"
check "settings stay over an upgrade" owned "$servis/sync-config.json" "$account:$account" 600

# --- removed: the service unregistered; settings, logs and backups stay
dpkg -r korvel >"$work/dpkg.out" 2>&1 || fatal "dpkg -r: $(cat "$work/dpkg.out")"
check "removal unregisters the service" absent "$unit" "$wanted"
check "removal takes the programs, menu entries, icons and policy" absent "$servis/KorvelServis" \
  "$manager/KorvelManager" /usr/share/applications/korvel-servis.desktop \
  /usr/share/icons/hicolor/scalable/apps/korvel-servis.svg /usr/share/polkit-1/actions/org.korvel.policy
check "removal keeps settings and logs" present "${settings[@]}"
check "removal keeps the backups" present "${backups[@]}"
check "removal keeps the account" account_exists

# --- purged: settings and logs go; backups, what the package did not bring, and the account stay
dpkg -P korvel >"$work/dpkg.out" 2>&1 || fatal "dpkg -P: $(cat "$work/dpkg.out")"
check "purge removes settings, state and logs" absent "${settings[@]}" "$servis/sync-config.json.Ab12Cd" \
  "$manager/logs"
check "purge keeps every backup" present "${backups[@]}"
check "purge keeps what the package did not bring" present "$manager/KorvelServer"
check "purge keeps the account" account_exists
check "purge drops the folders' ownership overrides" no_overrides

# --- installed and purged unused: nothing is left below /opt, the account is used again
rm -rf /opt/korvel
dpkg -i "$deb" >"$work/dpkg.out" 2>&1 || fatal "dpkg -i with the account there: $(cat "$work/dpkg.out")"
check "an existing account takes the folders" owned "$servis" "$account:$account" 755
dpkg -P korvel >"$work/dpkg.out" 2>&1 || fatal "dpkg -P: $(cat "$work/dpkg.out")"
check "an unused install purges without a trace" absent /opt/korvel
check "…and without ownership overrides" no_overrides

echo "package_test: $checks checks, $failures failed"
[ "$failures" -eq 0 ]
