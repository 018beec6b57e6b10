# shellcheck shell=bash
# shellcheck disable=SC2034  # the variables set here are the sourcing script's
# The start shared by the poll benchmarks, sourced after `set -euo pipefail` with the script's own
# arguments: build-dir and seconds (default $default_secs) come first, then the psu-sim options.
# Sets root, build, secs, dralto, sim, floor and tmp (removed at exit, with every process started
# through start_sim, start_program or track); the arguments left are the psu-sim options.
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
secs="${2:-$default_secs}"
pollcommon_shift=$(($# >= 2 ? 2 : $#))
dralto="$build/dralto"
sim="$build/tools/psu-sim/psu-sim"
floor="$build/bench/poll_floor"
for f in "$dralto" "$sim" "$floor"; do
  [ -x "$f" ] || { echo "missing $f (build first)" >&2; exit 1; }
done

tmp="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
# track PID: ended with the benchmark.
track() { pids+=("$1"); }

# start_sim NAME OPTIONS...: a simulator whose terminal is $tmp/NAME.tty, logging to $tmp/NAME.log.
start_sim() {
  local name="$1"
  shift
  "$sim" --link "$tmp/$name.tty" --log "$tmp/$name.log" --parent-pid $$ "$@" >/dev/null &
  track $!
  for _ in $(seq 50); do [ -e "$tmp/$name.tty" ] && break; sleep 0.1; done
  [ -e "$tmp/$name.tty" ] || { echo "psu-sim did not start" >&2; exit 1; }
}
polls() { grep -c 'MEAS:ALL:INFO?' "$tmp/$1.log" || true; }

# start_program PREFIX...: the program, connected to the simulator "sim", in a private home: it
# reads and writes no real configuration or documents, and its runtime folder (the owner's alone,
# as Qt wants it) holds no socket of a copy the user runs. Sets prog.
start_program() {
  rm -rf "${tmp:?}/home"
  mkdir -p "$tmp/home/config" "$tmp/home/Documents"
  mkdir -m 700 "$tmp/home/runtime"
  HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/config" XDG_DOCUMENTS_DIR="$tmp/home/Documents" \
    XDG_RUNTIME_DIR="$tmp/home/runtime" QT_QPA_PLATFORM=offscreen \
    "$@" "$dralto" "//address=$tmp/sim.tty" /c >/dev/null 2>&1 &
  prog=$!
  track "$prog"
}
