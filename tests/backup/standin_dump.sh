#!/bin/sh
# Stand-in dump tool: records how it was started, then behaves as told by marker files beside it.
#   exit-code  : print an error and exit with the code in the file
#   no-result  : exit 0 without writing the result file
#   sleep      : write a partial result, then sleep for the seconds in the file
#   fail-after-write : write a partial result, then fail with the code in the file (a full disk)
#   random-bytes     : write that many random (incompressible) bytes as the result
here=$(dirname "$0")
tr '\0' '\n' < /proc/$$/cmdline > "$here/cmdline.txt"
tr '\0' '\n' < /proc/$$/environ > "$here/environ.txt"
printf '%s\n' "$1" > "$here/first-option.txt"
: > "$here/option-file.txt"
for arg in "$@"; do
  case "$arg" in
    --defaults-extra-file=*)
      file=${arg#--defaults-extra-file=}
      stat -c '%a' "$file" > "$here/option-file-mode.txt"
      cat "$file" > "$here/option-file.txt"
      printf '%s\n' "$file" > "$here/option-file-path.txt" ;;
    --result-file=*) result=${arg#--result-file=} ;;
  esac
done
if [ -f "$here/exit-code" ]; then
  echo "standin: refused to dump" >&2
  echo "standin: second line" >&2
  exit "$(cat "$here/exit-code")"
fi
[ -f "$here/no-result" ] && exit 0
if [ -f "$here/fail-after-write" ]; then
  echo "-- partial" > "$result"
  echo "standin: Got errno 28 on write" >&2
  exit "$(cat "$here/fail-after-write")"
fi
if [ -f "$here/random-bytes" ]; then
  head -c "$(cat "$here/random-bytes")" /dev/urandom > "$result"
  exit 0
fi
if [ -f "$here/sleep" ]; then
  echo "-- partial" > "$result"
  sleep "$(cat "$here/sleep")"
fi
printf -- '-- stand-in dump of %s\n' "$(for last; do :; done; printf '%s' "$last")" > "$result"
