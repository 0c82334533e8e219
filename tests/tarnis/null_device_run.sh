#!/usr/bin/env bash
# The whole memory test against the null device, through a pseudo-terminal
# (a key must be typed to start it): all 65535 sets, advice 65495. Takes a
# few seconds, so it is not one of the ctest tests. Time it with, e.g.:
#   farm-bench -n 5 --timeout 200 -- bash tests/tarnis/null_device_run.sh build/bin/tarnis
set -uo pipefail
bin=$(realpath "$1")
out=$(mktemp)
trap 'rm -f "$out"' EXIT
printf ' ' | script -qec "'$bin' NUL" /dev/null >"$out" 2>&1
code=$?
if [ $code -ne 0 ] || ! tr -d '\r' <"$out" | grep -q 'Try 65495 for "hpSoft" in tolvane.cfg.'; then
  echo "FAIL: exit code $code; output ends: $(tail -c 300 "$out" | cat -v)"
  exit 1
fi
