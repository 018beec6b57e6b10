#!/usr/bin/env bash
# scripts/run in a project of its own, with stand-ins for scripts/setup, cmake and the program
# that note each call: what is up to date is skipped, and a configure is announced and shows
# cmake's own output.
#   runskips.sh <path of scripts/run>
set -euo pipefail
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
proj="$tmp/proj"
mkdir -p "$proj/scripts" "$tmp/bin"
cp "$1" "$proj/scripts/run"
chmod +x "$proj/scripts/run"
export LOG="$tmp/calls"

cat >"$proj/scripts/setup" <<'STUB'
#!/usr/bin/env bash
echo setup >>"$LOG"
STUB
cat >"$tmp/bin/cmake" <<'STUB'
#!/usr/bin/env bash
if [ "$1" = "--build" ]; then
  echo build >>"$LOG"
  [ -e "$LOG.fail" ] && exit 1
  printf '#!/bin/sh\necho "program $*" >>"$LOG"\n' >"$2/dralto"
  chmod +x "$2/dralto"
  exit 0
fi
while [ $# -gt 0 ]; do [ "$1" = "-B" ] && build="$2"; shift; done
echo configure >>"$LOG"
mkdir -p "$build"
printf 'CMAKE_BUILD_TYPE:STRING=Release\nJUX_BUILD_TESTS:BOOL=OFF\n' >"$build/CMakeCache.txt"
touch "$build/build.ninja"
echo "-- Configuring done (stand-in)"
STUB
chmod +x "$proj/scripts/setup" "$tmp/bin/cmake"
export PATH="$tmp/bin:$PATH"

failed=0
# Runs scripts/run and compares the calls it made with the expected ones.
expect() {
  local name="$1" want="$2" got out
  : >"$LOG"
  out="$("$proj/scripts/run" /n 2>&1)" || true
  got="$(tr '\n' ' ' <"$LOG" | sed 's/ $//')"
  if [ "$got" != "$want" ]; then
    echo "FAIL $name: calls '$got', expected '$want'"
    echo "$out"
    failed=1
  else
    echo "ok   $name: $got"
  fi
  LAST_OUT="$out"
}

expect "first start" "setup configure build program /n"
for line in "scripts/run: checking the packages" "scripts/run: configuring the build" \
  "-- Configuring done (stand-in)" "scripts/run: building"; do
  case "$LAST_OUT" in
    *"$line"*) ;;
    *) echo "FAIL first start: '$line' not shown"; echo "$LAST_OUT"; failed=1 ;;
  esac
done
expect "second start: nothing to check or configure" "build program /n"
touch -d '+1 minute' "$proj/scripts/setup"
expect "scripts/setup changed: packages checked again" "setup build program /n"
touch -d '-1 hour' "$proj/scripts/setup"
rm -f "$proj/build-release/build.ninja"
expect "build folder no longer configured" "configure build program /n"
touch "$LOG.fail"
expect "failed build" "build"
rm "$LOG.fail"
expect "after a failed build the packages are checked again" "setup build program /n"
exit $failed
