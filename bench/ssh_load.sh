#!/usr/bin/env bash
# The hosted load benchmark (scripts/bench --ssh N ...): starts
# scripts/serve-ssh on the loopback address with throwaway accounts (the
# three game accounts and the match server's) and state directory and room
# for the load, lets bench/ssh_load connect real ssh clients and play for a
# fixed time, prints its figures, and removes the server, the accounts,
# their groups and the state directory again, however it ends. Needs root.
#
#   bench/ssh_load.sh PLAYERS                 PLAYERS play the computer
#   bench/ssh_load.sh PLAYERS --versus        PLAYERS play each other in pairs
#   bench/ssh_load.sh PLAYERS --watchers M    and M watch their games
set -euo pipefail
cd "$(dirname "$0")/.."

players=$1
shift
load=(--players "$players")
watchers=0
case "${1:-}" in
  "") ;;
  --versus) load+=(--versus) ;;
  --watchers) watchers=$2; load+=(--watchers "$watchers") ;;
  *) echo "usage: $0 PLAYERS [--versus | --watchers M]" >&2; exit 2 ;;
esac
play_seconds=20
[[ $(id -u) -eq 0 ]] || { echo "$0: needs root: it runs sshd and makes accounts" >&2; exit 1; }
scripts/install-deps ssh
scripts/install-deps bench

options=(-DRALLIX_BENCH=ON)
[[ -f build/CMakeCache.txt ]] || options+=(-DRALLIX_TESTS=OFF)
cmake -S . -B build -G Ninja "${options[@]}" >/dev/null
cmake --build build -j "$(nproc)" --target rallix-session rallix-hosted rallix-hub ssh_load >/dev/null

# A free port above the usual ones, and names no one else uses: each run
# makes its own accounts, so that runs can follow each other.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
user=rallix-load-$$
versus_user=$user-v
watch_user=$user-w
hub_user=$user-h
state_dir=$(mktemp -d /tmp/rallix-load.XXXXXX)
log=$state_dir.log
server=""

# Removes the account if serve-ssh made it (its comment says so), then a
# group of its name if one is left.
remove_account() {
  local name=$1 mark=$2
  [[ $(getent passwd "$name" | cut -d: -f5) == "$mark" ]] && userdel "$name" 2>/dev/null || true
  getent passwd "$name" >/dev/null || ! getent group "$name" >/dev/null || groupdel "$name" 2>/dev/null || true
}

# The game accounts go first: they are members of the match server's
# group, which goes with its account last.
clean_up() {
  if [[ -n $server ]]; then
    kill -TERM "$server" 2>/dev/null || true  # in the background it ignores INT
    wait "$server" 2>/dev/null || true
  fi
  local name
  for name in "$user" "$versus_user" "$watch_user"; do
    remove_account "$name" "Rallix player (made by serve-ssh)"
  done
  remove_account "$hub_user" "Rallix match server (made by serve-ssh)"
  rm -rf "$state_dir" "$log"
  for name in "$user" "$versus_user" "$watch_user" "$hub_user"; do
    if getent passwd "$name" >/dev/null || getent group "$name" >/dev/null; then
      echo "$0: could not remove the account or group $name" >&2
      exit 1
    fi
  done
}
trap clean_up EXIT
trap 'exit 130' INT TERM

scripts/serve-ssh --listen 127.0.0.1 --port "$port" --state-dir "$state_dir" --user "$user" \
  --versus-user "$versus_user" --watch-user "$watch_user" --hub-user "$hub_user" \
  --max-players "$players" --max-per-address "$players" \
  --max-watchers "$((watchers > 0 ? watchers : 1))" \
  --max-watchers-per-address "$((watchers > 0 ? watchers : 1))" \
  --max-minutes 10 >"$log" 2>&1 &
server=$!
for ((tries = 0; tries < 600; tries++)); do
  grep -q "serving Rallix" "$log" && ss -ltnH "sport = :$port" | grep -q . && break
  kill -0 "$server" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
ss -ltnH "sport = :$port" | grep -q . || { cat "$log" >&2; exit 1; }

echo "Machine: $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p' | head -1); clients on the same machine, at nice 19"
build/bench/ssh_load --port "$port" --server-pid "$server" --play-user "$user" \
  --versus-user "$versus_user" --watch-user "$watch_user" "${load[@]}" \
  --play-seconds "$play_seconds" ${RALLIX_LOAD_CIPHER:+--cipher "$RALLIX_LOAD_CIPHER"}
