#!/usr/bin/env bash
# The font browser in a real window: runs glimra under Xvfb, presses keys
# through XTest, and checks that the window shows, before every key, the
# same screen as the headless PNG of the same run. Exits 77 (skipped) only
# when no Xvfb server can be started.
#
# window_test.sh GLIMRA XDRIVE ADAPTER SIZE BLOCKS KEYS
set -u -o pipefail
glimra=$1 xdrive=$2 adapter=$3 size=$4 blocks=$5 keys=$6

work=$(mktemp -d)
xvfb_pid=""
glimra_pid=""
cleanup() {
  [ -n "$glimra_pid" ] && kill "$glimra_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

"$xdrive" make-font "$work/FONT.$size" "$size" "$blocks" || fail "cannot make the font file"
mkdir "$work/expected"
# The keys of the headless run: closing the window is Esc, and a resize of
# the window is nothing.
headless_keys=$(tr ',' '\n' <<< "$keys" | grep -v '^resize:' | sed 's/^close$/esc/' | paste -sd,)
(cd "$work" && GLIMRA_HEADLESS="$work/expected" GLIMRA_KEYS="$headless_keys" GLIMRA_ADAPTER="$adapter" \
   timeout 60 "$glimra" -s"$size" font."$size" > "$work/headless.out") ||
  fail "headless run failed"

if ! command -v Xvfb > /dev/null; then
  echo "Xvfb is not installed"
  exit 77
fi
# A free display number, from a server that says which one it took.
started=""
mkfifo "$work/displayfd"
for attempt in 1 2 3; do
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset \
    3> "$work/displayfd" > "$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  number=""
  read -r -t 20 number < "$work/displayfd"
  if [ -n "$number" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    started=yes
    break
  fi
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
done
if [ -z "$started" ]; then
  echo "Xvfb cannot start:"
  cat "$work/xvfb.log"
  exit 77
fi
export DISPLAY=":$number"
unset GLIMRA_HEADLESS GLIMRA_KEYS GLIMRA_SCALE WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11

# Under the address sanitizer: the X and D-Bus libraries that SDL loads keep
# a little memory to the end, which is theirs, not the program's.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
(cd "$work" && GLIMRA_ADAPTER="$adapter" exec timeout 90 "$glimra" -s"$size" font."$size") \
  > "$work/window.out" 2> "$work/window.err" &
glimra_pid=$!
if ! "$xdrive" run "$work/expected" "$keys" 30 | tee "$work/xdrive.out"; then
  for f in "$work"/expected/window-*.png; do
    [ -e "$f" ] && cp "$f" "${TMPDIR:-/tmp}/glimra-$(basename "$f")" &&
      echo "the window was saved as ${TMPDIR:-/tmp}/glimra-$(basename "$f")"
  done
  cat "$work/window.err"
  fail "the window did not show the screens of the headless run"
fi
# The title names the file as it was found (the name typed in lower case).
grep -qx "window title: Glimra - FONT.$size" "$work/xdrive.out" || fail "the window's title does not name FONT.$size"
wait "$glimra_pid"
rc=$?
glimra_pid=""
[ "$rc" -eq 0 ] || { head -c 3000 "$work/window.err"; fail "glimra ended with $rc"; }
cmp -s "$work/window.out" "$work/headless.out" || fail "the console text differs"
echo "PASS: $(ls "$work/expected" | wc -l) screens"
