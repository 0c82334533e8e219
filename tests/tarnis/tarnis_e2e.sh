#!/usr/bin/env bash
# Runs the built tarnis against files and devices. Without a terminal (setsid)
# the key read gives ESC; with a pseudo-terminal (script) a key is typed.
set -uo pipefail
bin=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

expect_line() {  # file, exact line
  tr -d '\r' <"$1" | grep -qxF -- "$2" || fail "no line '$2' in $1: $(tr -d '\r' <"$1")"
}

run_detached() {  # output file, arguments...
  local out=$1
  shift
  setsid -w "$bin" "$@" </dev/null >"$out" 2>&1
}

# A name that is no device is refused with a usage line; no file is made.
run_detached out1 OUT.PRN
[ $? -eq 0 ] || fail "OUT.PRN: exit code"
[ ! -e OUT.PRN ] && [ ! -e OUT. ] || fail "a file was created for OUT.PRN"
expect_line out1 "Port used: OUT.PRN"
expect_line out1 "Can't initialize printer on OUT.PRN"
grep -q "^Usage: tarnis \[LPT1" out1 || fail "no usage line: $(cat out1)"

# An existing file keeps its contents.
printf 'my notes\n' >notes.txt
run_detached out2 notes.txt
[ $? -eq 0 ] || fail "notes.txt: exit code"
[ "$(cat notes.txt)" = "my notes" ] || fail "notes.txt lost its contents"
expect_line out2 "notes.txt not printing device"

# The usage, and no file for any of these names.
for ask in -h --help '/?'; do
  run_detached out_help "$ask"
  [ $? -eq 0 ] || fail "$ask: exit code"
  expect_line out_help "Usage: tarnis [port]"
  ! grep -q "Port used" out_help || fail "$ask was taken for a port"
done
[ -z "$(ls -A | grep -v '^out\|^notes.txt$')" ] || fail "stray files: $(ls -A)"

# The null device is a printing device; with no terminal the key is ESC and
# nothing is sent.
run_detached out3 nul
[ $? -eq 0 ] || fail "nul: exit code"
expect_line out3 "Port used: nul"
grep -q "This TEST may take a while. Press ESC to exit, or any key to start..." out3 ||
  fail "no prompt: $(cat out3)"
! grep -q "To stop" out3 || fail "the test started without a key"

# A device that refuses every byte fails the set-up.
if [ -c /dev/full ] && command -v script >/dev/null; then
  ln -s /dev/full full
  printf ' ' | script -qec "'$bin' full" /dev/null >out4 2>&1
  [ $? -eq 0 ] || fail "full: exit code"
  tr -d '\r' <out4 | grep -q "Can't initialize printer on full" || fail "full: $(cat -v out4)"
fi

# A path that cannot be opened.
run_detached out5 no/x
[ $? -eq 0 ] || fail "no/x: exit code"
expect_line out5 "Can't initialize printer on no/x"

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all passed"
