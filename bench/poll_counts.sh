#!/usr/bin/env bash
# What one measurement poll costs the communication thread, counted rather than timed, beside the
# bare poll (poll_floor) over the same window: counts repeat from run to run where CPU times on a
# shared machine do not.
#   bench/poll_counts.sh [build-dir] [seconds] [psu-sim options...]
#   bench/poll_counts.sh build 60 --model SPM3103
# Three windows of the given length, each after a warm-up:
#  - the program and the bare poll under callgrind, each thread counted on its own, the counters
#    zeroed when the window begins and dumped when it ends: user-space instructions and calls of
#    the malloc family (malloc, calloc, realloc and the aligned ones) per poll;
#  - both natively: the voluntary context switches of /proc status;
#  - both under strace: the system calls on the communication thread and on the bare poll.
# Prints one line per count: "count <name> <thread per poll> <bare poll per poll>", and a line
# "polls <thread> <bare poll>" per window.
set -euo pipefail
default_secs=60
# shellcheck source=pollcommon.sh
source "$(dirname "$0")/pollcommon.sh"
shift "$pollcommon_shift"
for t in valgrind callgrind_control strace; do
  command -v "$t" >/dev/null || { echo "missing $t (scripts/setup installs it)" >&2; exit 1; }
done

# Waits (at most limit seconds) until the simulator NAME has seen n polls.
wait_polls() {
  local name="$1" n="$2" limit="$3"
  for _ in $(seq $((limit * 10))); do
    [ "$(polls "$name")" -ge "$n" ] && return 0
    sleep 0.1
  done
  echo "no $n polls on $name within $limit s" >&2
  exit 1
}

stop() {
  kill "$@" 2>/dev/null || true
  wait "$@" 2>/dev/null || true
}

# ---- instructions and allocations: callgrind ----

# The totals of one callgrind file: instructions, calls into the malloc family from outside it,
# and whether the communication thread's poll ran in it.
callgrind_counts() {
  awk '
    BEGIN {
      split("malloc calloc realloc memalign posix_memalign aligned_alloc valloc", a, " ")
      for (i in a) family[a[i]] = 1
    }
    # "(id) name" defines a compressed name, "(id)" uses it.
    function named(s,    id, rest) {
      if (match(s, /^\([0-9]+\)/)) {
        id = substr(s, 2, RLENGTH - 2)
        rest = substr(s, RLENGTH + 1)
        sub(/^ /, "", rest)
        if (rest != "") names[id] = rest
        return names[id]
      }
      return s
    }
    /^fn=/ { caller = named(substr($0, 4)); if (caller ~ /TClntTcpTh::Measure/) poll = 1; next }
    /^cfn=/ { callee = named(substr($0, 5)); if (callee ~ /TClntTcpTh::Measure/) poll = 1; next }
    /^calls=/ { split(substr($0, 7), c, " "); if ((callee in family) && !(caller in family)) allocs += c[1]; next }
    /^summary:/ { summary = $2 }
    /^totals:/ { totals = $2 }
    END { print (totals != "" ? totals : summary) + 0, allocs + 0, poll + 0 }' "$1"
}

start_sim sim "$@"
start_sim floor "$@"
cgdir="$tmp/callgrind"
mkdir -p "$cgdir"
cg=(valgrind --tool=callgrind --separate-threads=yes --dump-line=no --compress-pos=no)
start_program "${cg[@]}" --callgrind-out-file="$cgdir/thread.%p"
"${cg[@]}" --callgrind-out-file="$cgdir/floor.%p" "$floor" "$tmp/floor.tty" >/dev/null 2>&1 &
floorpid=$!
track "$floorpid"
# Start-up under callgrind takes a while; the warm-up is a few seconds of polling after it.
wait_polls sim 20 300
sleep 5
callgrind_control -z "$prog" >/dev/null 2>&1
callgrind_control -z "$floorpid" >/dev/null 2>&1
p0="$(polls sim)"; q0="$(polls floor)"
sleep "$secs"
callgrind_control -d "$prog" >/dev/null 2>&1
callgrind_control -d "$floorpid" >/dev/null 2>&1
p1="$(polls sim)"; q1="$(polls floor)"
stop "$prog" "$floorpid"
# POLL_COUNTS_KEEP=folder keeps the dumps, for callgrind_annotate.
[ -n "${POLL_COUNTS_KEEP:-}" ] && mkdir -p "$POLL_COUNTS_KEEP" && cp "$cgdir"/* "$POLL_COUNTS_KEEP"/
thread_ir="" thread_alloc="" floor_ir="" floor_alloc=""
for f in "$cgdir"/thread.*; do
  # The dump after the zeroing: part 1 of each thread.
  case "$f" in *.1-*) ;; *) continue ;; esac
  read -r ir alloc poll <<<"$(callgrind_counts "$f")"
  if [ "$poll" = 1 ]; then thread_ir="$ir"; thread_alloc="$alloc"; fi
done
for f in "$cgdir"/floor.*; do
  case "$f" in *.1-*) ;; *) continue ;; esac
  read -r ir alloc _ <<<"$(callgrind_counts "$f")"
  floor_ir=$((${floor_ir:-0} + ir))
  floor_alloc=$((${floor_alloc:-0} + alloc))
done
[ -n "$thread_ir" ] || { echo "no dump of the communication thread" >&2; exit 1; }
echo "polls $((p1 - p0)) $((q1 - q0)) under callgrind"
per_poll() { awk -v a="$1" -v p="$2" -v b="$3" -v q="$4" 'BEGIN { printf "%.2f %.2f", a / p, b / q }'; }
echo "count instructions $(per_poll "$thread_ir" $((p1 - p0)) "$floor_ir" $((q1 - q0)))"
echo "count allocations $(per_poll "$thread_alloc" $((p1 - p0)) "$floor_alloc" $((q1 - q0)))"

# ---- voluntary switches and system calls: natively ----

: >"$tmp/sim.log"
: >"$tmp/floor.log"
start_program
"$floor" "$tmp/floor.tty" 2>/dev/null &
floorpid=$!
track "$floorpid"
wait_polls sim 20 60
sleep 3
tid=""
for t in /proc/"$prog"/task/*; do
  [ "$(cat "$t/comm" 2>/dev/null)" = ClntTcpTh ] && tid="${t##*/}"
done
[ -n "$tid" ] || { echo "no communication thread (ClntTcpTh)" >&2; exit 1; }
switches() { awk '/^voluntary_ctxt_switches/ { print $2 }' "$1"; }
s0="$(switches /proc/"$prog"/task/"$tid"/status)"; f0="$(switches /proc/"$floorpid"/status)"
p0="$(polls sim)"; q0="$(polls floor)"
sleep "$secs"
s1="$(switches /proc/"$prog"/task/"$tid"/status)"; f1="$(switches /proc/"$floorpid"/status)"
p1="$(polls sim)"; q1="$(polls floor)"
echo "polls $((p1 - p0)) $((q1 - q0)) natively"
echo "count switches $(per_poll $((s1 - s0)) $((p1 - p0)) $((f1 - f0)) $((q1 - q0)))"

# strace -c prints its table when it is interrupted; its "total" row counts every call. The poll
# counts are read just before the attach and just after the end: at most a poll more each way.
p0="$(polls sim)"; q0="$(polls floor)"
strace -c -U calls,name -o "$tmp/thread.strace" -p "$tid" 2>/dev/null &
st1=$!
strace -c -U calls,name -o "$tmp/floor.strace" -p "$floorpid" 2>/dev/null &
st2=$!
track "$st1"
track "$st2"
sleep "$secs"
kill -INT "$st1" "$st2" 2>/dev/null || true
wait "$st1" "$st2" 2>/dev/null || true
p1="$(polls sim)"; q1="$(polls floor)"
calls() { awk '$2 == "total" { print $1 }' "$1"; }
tc="$(calls "$tmp/thread.strace")"; fc="$(calls "$tmp/floor.strace")"
[ -n "$tc" ] && [ -n "$fc" ] || { echo "strace could not attach (ptrace not allowed?)" >&2; exit 1; }
echo "polls $((p1 - p0)) $((q1 - q0)) under strace"
echo "count syscalls $(per_poll "$tc" $((p1 - p0)) "$fc" $((q1 - q0)))"
# Which calls, per poll.
awk -v p=$((p1 - p0)) '$1 ~ /^[0-9]+$/ && $2 != "total" { printf " %s %.2f", $2, $1 / p }
  END { print "" }' "$tmp/thread.strace" | sed 's/^/calls thread:/'
awk -v p=$((q1 - q0)) '$1 ~ /^[0-9]+$/ && $2 != "total" { printf " %s %.2f", $2, $1 / p }
  END { print "" }' "$tmp/floor.strace" | sed 's/^/calls bare poll:/'
