#!/usr/bin/env bash
# CPU of the whole program while it is connected to the simulated supply and polls at full
# rate, with its windows as they stand (offscreen).
#   bench/poll_cpu.sh [build-dir] [seconds] [psu-sim options...]
#   bench/poll_cpu.sh build 20 --model SPM3103
# Prints CPU seconds per wall second of the program (user + system, all its threads) and the
# polls per second the simulator received, both over the measured window (after a 3 s start).
# Beside the program, in the same window, the bare poll (poll_floor, on a simulator of its own)
# runs; the communication thread's CPU is printed as a ratio to it. A second bare poll, on a third
# simulator, runs in the same window too: the ratio of the two identical programs is what this
# measurement reads where there is no difference, so it shows how far one run can be trusted.
set -euo pipefail
default_secs=20
# shellcheck source=pollcommon.sh
source "$(dirname "$0")/pollcommon.sh"
shift "$pollcommon_shift"

start_sim sim "$@"
start_sim floor "$@"
start_sim twin "$@"
start_program
"$floor" "$tmp/floor.tty" 2>/dev/null &
floorpid=$!
track "$floorpid"
"$floor" "$tmp/twin.tty" 2>/dev/null &
twinpid=$!
track "$twinpid"

# Nanoseconds on a CPU, summed over the program's threads (schedstat is exact, unlike the
# 10 ms ticks of /proc/PID/stat). Per thread too, to see where the time goes.
cpu_ns() { cat /proc/"$prog"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print s }'; }
per_thread() {
  for t in /proc/"$prog"/task/*; do
    printf '%s\t%s\t%s\n' "${t##*/}" "$(cat "$t/comm")" "$(awk '{ print $1 }' "$t/schedstat")"
  done 2>/dev/null | sort
}
floor_ns() { awk '{ print $1 }' /proc/"${1:-$floorpid}"/schedstat 2>/dev/null; }

sleep 3
kill -0 "$prog" 2>/dev/null || { echo "the program ended early" >&2; exit 1; }
for p in "$floorpid" "$twinpid"; do
  kill -0 "$p" 2>/dev/null || { echo "poll_floor ended early" >&2; exit 1; }
done
per_thread > "$tmp/threads0"
c0="$(cpu_ns)"; f0="$(floor_ns)"; p0="$(polls sim)"; q0="$(polls floor)"; t0="$(date +%s.%N)"
w0="$(floor_ns "$twinpid")"; r0="$(polls twin)"
sleep "$secs"
c1="$(cpu_ns)"; f1="$(floor_ns)"; p1="$(polls sim)"; q1="$(polls floor)"; t1="$(date +%s.%N)"
w1="$(floor_ns "$twinpid")"; r1="$(polls twin)"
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
join -j 1 -t "$(printf '\t')" "$tmp/threads0" "$tmp/threads1" > "$tmp/threads"
awk -F '\t' -v t0="$t0" -v t1="$t1" '
  { d = ($5 - $3) / 1e9; if (d > 0) printf "  thread %-18s %.3f s (%.2f %%)\n", $2, d, 100 * d / (t1 - t0) }' \
  "$tmp/threads"
# The communication thread by its name; unnamed, the busiest thread but the main one.
awk -F '\t' -v main="$prog" -v f0="$f0" -v f1="$f1" -v p0="$p0" -v p1="$p1" -v q0="$q0" \
    -v q1="$q1" '
  { d = $5 - $3 }
  $2 == "ClntTcpTh" { named = d }
  $1 != main && d > busiest { busiest = d }
  END {
    link = (named != "" ? named : busiest) / 1e9
    fl = (f1 - f0) / 1e9
    printf "communication thread %.3f s for %d polls, bare poll (poll_floor) %.3f s for %d polls\n", \
           link, p1 - p0, fl, q1 - q0
    # Per poll, so that a poll more or less on either side does not move the ratio.
    if (fl > 0 && p1 > p0 && q1 > q0)
      printf "communication thread / bare poll: %.2f\n", (link / (p1 - p0)) / (fl / (q1 - q0))
  }' "$tmp/threads"
# The two bare polls against each other, per poll as above: 1.00 for a measurement without noise.
awk -v f0="$f0" -v f1="$f1" -v q0="$q0" -v q1="$q1" -v w0="$w0" -v w1="$w1" -v r0="$r0" -v r1="$r1" '
  BEGIN {
    if (f1 > f0 && q1 > q0 && r1 > r0)
      printf "bare poll / bare poll: %.2f\n", ((w1 - w0) / (r1 - r0)) / ((f1 - f0) / (q1 - q0))
  }'
