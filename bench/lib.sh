# Shared by the bench scripts: a sandbox of two throwaway servers at the server's own durability
# settings, client calls against them, and the arithmetic of samples. Source it from the root.

WORK=$(mktemp -d /tmp/korvel-bench.XXXXXX)
SANDBOX=$PWD/build/tests/support/korvel_sandbox
SANDBOX_PID=
stop_sandbox() {
  if [ -n "$SANDBOX_PID" ]; then
    kill -TERM "$SANDBOX_PID" 2>/dev/null || true
    wait "$SANDBOX_PID" 2>/dev/null || true
    SANDBOX_PID=
  fi
}
trap 'stop_sandbox; rm -rf "$WORK"' EXIT

start_sandbox() {  # $1 = products; further arguments go to the sandbox
  local products=$1
  shift
  rm -f "$WORK/env"
  "$SANDBOX" --durable --products "$products" --env-file "$WORK/env" "$@" >"$WORK/sandbox.log" 2>&1 &
  SANDBOX_PID=$!
  for _ in $(seq 1 1200); do
    [ -s "$WORK/env" ] && break
    kill -0 "$SANDBOX_PID" 2>/dev/null || { cat "$WORK/sandbox.log" >&2; exit 1; }
    sleep 0.5
  done
  [ -s "$WORK/env" ] || { echo "sandbox did not start" >&2; exit 1; }
  # shellcheck disable=SC1091
  . "$WORK/env"
  printf '[client]\npassword=%s\n' "$DB_PASSWORD" >"$WORK/client.cnf"
  chmod 600 "$WORK/client.cnf"
}

sql() {  # $1 = port, $2 = statement; prints the result without headers
  mariadb --defaults-extra-file="$WORK/client.cnf" -h127.0.0.1 -P"$1" -uroot -N korveldb -e "$2"
}
client() {  # $1 = port; statements on standard input
  mariadb --defaults-extra-file="$WORK/client.cnf" --default-character-set=utf8mb4 -h127.0.0.1 -P"$1" -uroot korveldb
}
dump() {  # $1 = port, then the dump tool's options and names
  local port=$1
  shift
  mariadb-dump --defaults-extra-file="$WORK/client.cnf" -h127.0.0.1 -P"$port" -uroot "$@"
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : int((a[NR/2]+a[NR/2+1])/2)}'; }
field() { sed -n "s/.*$1=\([0-9]*\).*/\1/p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
