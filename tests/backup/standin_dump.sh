#!/bin/sh
# Stand-in dump tool: records how it was started, then behaves as told by marker files beside it.
# The dump goes to standard output, which the engine points at the file it made.
#   exit-code  : print an error and exit with the code in the file
#   no-result  : exit 0 without writing anything
#   sleep      : write a partial dump, then sleep for the seconds in the file
#   fail-after-write : write a partial dump, then fail with the code in the file (a full disk)
#   random-bytes     : write that many random (incompressible) bytes as the dump
here=$(dirname "$0")
tr '\0' '\n' < /proc/$$/cmdline > "$here/cmdline.txt"
tr '\0' '\n' < /proc/$$/environ > "$here/environ.txt"
printf '%s\n' "$1" > "$here/first-option.txt"
# Read before any redirection of the shell's own, so fd 1 is still what the tool was given.
stdout_path=$(readlink /proc/$$/fd/1)
stdout_kind=$(stat -L -c '%a %F' /proc/$$/fd/1)
printf '%s\n' "$stdout_path" > "$here/stdout-path.txt"
printf '%s\n' "$stdout_kind" > "$here/stdout-kind.txt"
: > "$here/option-file.txt"
for arg in "$@"; do
  case "$arg" in
    --defaults-extra-file=*)
      file=${arg#--defaults-extra-file=}
      stat -c '%a' "$file" > "$here/option-file-mode.txt"
      cat "$file" > "$here/option-file.txt"
      printf '%s\n' "$file" > "$here/option-file-path.txt" ;;
  esac
done
if [ -f "$here/exit-code" ]; then
  echo "standin: refused to dump" >&2
  echo "standin: second line" >&2
  exit "$(cat "$here/exit-code")"
fi
[ -f "$here/no-result" ] && exit 0
if [ -f "$here/fail-after-write" ]; then
  echo "-- partial"
  echo "standin: Got errno 28 on write" >&2
  exit "$(cat "$here/fail-after-write")"
fi
if [ -f "$here/random-bytes" ]; then
  head -c "$(cat "$here/random-bytes")" /dev/urandom
  exit 0
fi
if [ -f "$here/sleep" ]; then
  echo "-- partial"
  sleep "$(cat "$here/sleep")"
fi
printf -- '-- stand-in dump of %s\n' "$(for last; do :; done; printf '%s' "$last")"
