#!/usr/bin/env bash
# The golden-output test: prints the bundled samples and longer generated
# documents under several settings and compares the SHA-256 of each PCL
# stream with the committed checksums, so a change that alters one byte of
# what the printer receives is seen.
#
#   golden_test.sh TOLVANE GOLDEN_FIXTURES SAMPLES_DIR CHECKSUMS [--update]
#
# --update writes the checksums of this run to CHECKSUMS instead (see
# scripts/golden-update); do that only for a change that is meant to alter
# the output, and say so in the commit.
set -euo pipefail
tolvane=$(realpath "$1") fixtures=$(realpath "$2") samples=$3 checksums=$4 update=${5:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/golden.XXXXXX")
# GOLDEN_KEEP=1 keeps the runs (PCL and console log of each) for a look.
if [ -n "${GOLDEN_KEEP:-}" ]; then echo "runs kept in $work"; else trap 'rm -rf "$work"' EXIT; fi
"$fixtures" "$work"
cp "$samples/gb-sample.gb" "$work/GB-SAMPLE.GB"
cp "$samples/hz-sample.hz" "$work/HZ-SAMPLE.HZ"
cp "$samples/big5-sample.b5" "$work/BIG5-SAMP.B5"

# name | TOLVANE.CFG lines (after OUTPUT), separated by ';' | arguments.
# Fonts: SYN24 (24 x 24), SYN24S (without rows 10..15), SYN48 (48 x 48,
# a header of 32 bytes).
cases=(
  "gb-sample|GLIMRA=../SYN24.FNT|GB-SAMPLE.GB"
  "hz-sample|GLIMRA=../SYN24.FNT|HZ-SAMPLE.HZ"
  "big5-sample|GLIMRA=../SYN24.FNT|/5+ BIG5-SAMP.B5"
  "gb-long|GLIMRA=../SYN24.FNT|LONG.GB"
  "gb-long-farthest|GLIMRA=../SYN24.FNT;EVICTION=FARTHEST|LONG.GB"
  "gb-long-hpsoft1|GLIMRA=../SYN24.FNT;HPSOFT=1|LONG.GB"
  "gb-long-hpsoft2-farthest|GLIMRA=../SYN24.FNT;HPSOFT=2;EVICTION=FARTHEST|LONG.GB"
  "gb-long-range|GLIMRA=../SYN24.FNT|/r3-7 LONG.GB"
  "gb-long-skip|GLIMRA=../SYN24S.FNT;HZSKIP=yes|LONG.GB"
  "gb-long-48|GLIMRA=../SYN48.FNT;HZSIZE=48;HZHEADER=32;HPSOFT=3|LONG.GB"
  "hz-long|GLIMRA=../SYN24.FNT;HPSOFT=4|LONG.HZ"
  "big5-long|GLIMRA=../SYN24.FNT;HPSOFT=2|/5+ LONG.B5"
  "big5-long-farthest|GLIMRA=../SYN24.FNT;HPSOFT=2;EVICTION=FARTHEST|/5+ LONG.B5"
  "gb-options|GLIMRA=../SYN24.FNT;PAGEPOS=5;FILENAME=on|/l3 /t50 /h6 /w60 /s30 /c2 /g+ /n7 SHORT.GB"
  "gb-config|GLIMRA=../SYN24.FNT;LEFTMARGIN=2;TOPMARGIN=80;LINESPACING=5.5;LINEWIDTH=70;PAGESIZE=35;COPIES=3;PAGENUM=off|SHORT.GB"
  "several-files|GLIMRA=../SYN24.FNT;HPSOFT=2|/k+ /f+ SHORT.GB /p6 HZ-SAMPLE.HZ /5+ BIG5-SAMP.B5 /5- /n- /r2- SHORT.GB"
  "font-switch|GLIMRA=../SYN24.FNT;HPSOFT=2|SHORT.GB /z../SYN24S.FNT,,,1 SHORT.GB /z SHORT.GB"
  "stdin|GLIMRA=../SYN24.FNT|/!"
)

fail=0
results=()
for c in "${cases[@]}"; do
  IFS='|' read -r name cfg args <<<"$c"
  dir="$work/$name"
  mkdir "$dir"
  { echo "OUTPUT=OUT.PCL"; tr ';' '\n' <<<"$cfg"; } >"$dir/TOLVANE.CFG"
  for f in "$work"/*.GB "$work"/*.HZ "$work"/*.B5; do cp "$f" "$dir/"; done
  # shellcheck disable=SC2086  # the arguments are split on purpose
  if ! (cd "$dir" && setsid -w "$tolvane" $args <"$dir/SHORT.GB" >"$dir/log" 2>&1); then
    echo "FAIL $name: tolvane failed"; cat "$dir/log"; fail=1; continue
  fi
  sum=$(sha256sum "$dir/OUT.PCL" | cut -d' ' -f1)
  results+=("$sum  $name")
done

if [ "$update" = --update ]; then
  if [ "$fail" != 0 ]; then echo "checksums not written"; exit 1; fi
  printf '%s\n' "${results[@]}" >"$checksums"
  echo "wrote ${#results[@]} checksums to $checksums"
  exit "$fail"
fi

for r in "${results[@]}"; do
  name=${r#*  }
  want=$(awk -v n="$name" '$2 == n { print $1 }' "$checksums")
  if [ -z "$want" ]; then
    echo "FAIL $name: no committed checksum"; fail=1
  elif [ "$want" != "${r%%  *}" ]; then
    echo "FAIL $name: the PCL output changed"; fail=1
  else
    echo "ok   $name"
  fi
done
exit "$fail"
