#!/usr/bin/env bash
# CPU of the whole program while it is connected to the simulated supply and polls at full
# rate, with its windows as they stand (offscreen).
#   bench/poll_cpu.sh [build-dir] [seconds] [psu-sim options...]
#   bench/poll_cpu.sh build 20 --model SPM3103
# Prints CPU seconds per wall second of the program (user + system, all its threads) and the
# polls per second the simulator received, both over the measured window (after a 3 s start).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
secs="${2:-20}"
shift $(( $# >= 2 ? 2 : $# ))
dralto="$build/dralto"
sim="$build/tools/psu-sim/psu-sim"
for f in "$dralto" "$sim"; do
  [ -x "$f" ] || { echo "missing $f (build first)" >&2; exit 1; }
done

tmp="$(mktemp -d)"
prog=""
simpid=""
cleanup() {
  [ -n "$prog" ] && kill "$prog" 2>/dev/null || true
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

"$sim" --link "$tmp/tty" --log "$tmp/sim.log" --parent-pid $$ "$@" >/dev/null &
simpid=$!
for _ in $(seq 50); do [ -e "$tmp/tty" ] && break; sleep 0.1; done
[ -e "$tmp/tty" ] || { echo "psu-sim did not start" >&2; exit 1; }

# A private home: the program reads and writes no real configuration or documents, and its
# runtime folder (the owner's alone, as Qt wants it) holds no socket of a copy the user runs.
mkdir -p "$tmp/home/config" "$tmp/home/Documents"
mkdir -m 700 "$tmp/home/runtime"
HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/config" XDG_DOCUMENTS_DIR="$tmp/home/Documents" \
  XDG_RUNTIME_DIR="$tmp/home/runtime" \
  QT_QPA_PLATFORM=offscreen "$dralto" "//address=$tmp/tty" /c >/dev/null 2>&1 &
prog=$!

# Nanoseconds on a CPU, summed over the program's threads (schedstat is exact, unlike the
# 10 ms ticks of /proc/PID/stat). Per thread too, to see where the time goes.
cpu_ns() { cat /proc/"$prog"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print s }'; }
per_thread() {
  for t in /proc/"$prog"/task/*; do
    printf '%s\t%s\t%s\n' "${t##*/}" "$(cat "$t/comm")" "$(awk '{ print $1 }' "$t/schedstat")"
  done 2>/dev/null | sort
}
polls() { grep -c 'MEAS:ALL:INFO?' "$tmp/sim.log" || true; }

sleep 3
kill -0 "$prog" 2>/dev/null || { echo "the program ended early" >&2; exit 1; }
per_thread > "$tmp/threads0"
c0="$(cpu_ns)"; p0="$(polls)"; t0="$(date +%s.%N)"
sleep "$secs"
c1="$(cpu_ns)"; p1="$(polls)"; t1="$(date +%s.%N)"
per_thread > "$tmp/threads1"

awk -v c0="$c0" -v c1="$c1" -v p0="$p0" -v p1="$p1" -v t0="$t0" -v t1="$t1" \
    -v opts="$*" 'BEGIN {
  wall = t1 - t0
  cpu = (c1 - c0) / 1e9
  printf "psu-sim options: %s\n", (opts == "" ? "(none)" : opts)
  printf "wall %.1f s, program CPU %.3f s -> %.4f CPU s per wall s (%.2f %% of one core)\n", \
         wall, cpu, cpu / wall, 100 * cpu / wall
  printf "polls %d -> %.2f polls per second\n", p1 - p0, (p1 - p0) / wall
}'
# Threads that ran in the window, with their share of one core.
join -j 1 -t "$(printf '\t')" "$tmp/threads0" "$tmp/threads1" | awk -F '\t' -v t0="$t0" -v t1="$t1" '
  { d = ($5 - $3) / 1e9; if (d > 0) printf "  thread %-18s %.3f s (%.2f %%)\n", $2, d, 100 * d / (t1 - t0) }'
