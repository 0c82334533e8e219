#!/usr/bin/env bash
# The console text of the font browser's ends, byte for byte, and its exit
# codes, from the built program.
set -u
glimra=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
banner=$'Glimra v1.5\r\nChinese bitmap font browser for EGA/VGA\n\r\n'
usage=$'Usage: glimra [-s24|48|16] [-h#] file\r\nwhere: -s24 = 24x24; -s48 = 48x48; -s16 = 16x16 (default=24x24)\r\n       -h#  = header size in bytes (default=0)\r\n       file = Chinese font file\n\r\n'
status=0
check() {  # expected-text arguments...
  local want=$1
  shift
  printf '%s' "$want" > "$work/want"
  (cd "$work" && GLIMRA_HEADLESS="$work" GLIMRA_KEYS= "$glimra" "$@" > "$work/got" 2> "$work/err")
  local rc=$?
  if [ "$rc" -ne 0 ] || ! cmp -s "$work/want" "$work/got"; then
    echo "FAIL: glimra $* (exit $rc)"
    od -c "$work/got" | head -20
    cat "$work/err"
    status=1
  fi
}
check "$banner$usage"
check "$banner"$'Invalid font size\n\r\n' -S24X font
check "$banner"$'Invalid header size\n\r\n' -h-1 font
check "$banner"$'Can\'t open font: NO/SUCH.FNT\n\r\n' no/such.fnt
head -c 6768 /dev/zero > "$work/Mixed.Case"
check "$banner" mixed.case
[ -e "$work/glimra-000.png" ] || { echo "FAIL: no picture of the screen"; status=1; }
# Each picture is a new file, named on standard error: a second run keeps
# the first one's.
cp "$work/glimra-000.png" "$work/first.png"
check "$banner" mixed.case
if ! cmp -s "$work/glimra-000.png" "$work/first.png" ||
   ! grep -qx "glimra: screen written to $work/glimra-001.png" "$work/err"; then
  echo "FAIL: the second run did not write glimra-001.png beside the first run's picture"
  cat "$work/err"
  status=1
fi
# A display that cannot be reached: the pictures go to the current
# directory, standard error says so, and nothing else is written there.
mkdir "$work/here"
# (Under the address sanitizer: the D-Bus library that SDL loads keeps a
# little memory to the end, which is its own, not the program's.)
(cd "$work/here" && ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" env -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY -u GLIMRA_HEADLESS -u SDL_VIDEODRIVER \
   DISPLAY=:65000 GLIMRA_KEYS=pgdn "$glimra" ../mixed.case > "$work/got" 2> "$work/err")
rc=$?
if [ "$rc" -ne 0 ] || grep -qv '^glimra: ' "$work/err" ||
   ! grep -Eq '^glimra: (cannot open a window \(:65000: .*\)|built without a window); the screens go to PNG files in the current directory$' "$work/err" ||
   ! grep -qx 'glimra: screen written to glimra-001.png' "$work/err" ||
   [ ! -e "$work/here/glimra-001.png" ]; then
  echo "FAIL: glimra on an unreachable display (exit $rc)"
  cat "$work/err"
  status=1
fi
GLIMRA_ADAPTER=NONE check "$banner"$'Glimra requires EGA or VGA\n\r\n' mixed.case
# Console text that cannot be written: a run-time error stop.
"$glimra" > /dev/full 2> "$work/err"
rc=$?
if [ "$rc" -ne 101 ] || ! grep -q '^Runtime error 101' "$work/err"; then
  echo "FAIL: glimra > /dev/full ended with $rc"
  cat "$work/err"
  status=1
fi
exit $status
