#!/usr/bin/env bash
# Each reader of another encoding beside the UTF-8 reader on the same text:
# fortunes-zh's Chinese text (repeated to about MB megabytes) converted by
# iconv to the encoding, and back to UTF-8 so that both readers read the
# same characters (what the encoding lacks is left out of both). Prints
# pages/s of each (medians of RUNS, CPU time) and their ratio.
#
#   bench/encoding_readers.sh [BUILD]      (MB=20 RUNS=5 by default)
set -euo pipefail
build=${1:-build}
mb=${MB:-20}
runs=${RUNS:-5}
bench="$build/bench/reader_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=/usr/share/games/fortunes/chinese
while [ "$(stat -c %s "$work/text.u8" 2>/dev/null || echo 0)" -lt $((mb << 20)) ]; do
  cat "$src" >> "$work/text.u8"
done
rate() { "$bench" --file "$1" --encoding "$2" --runs "$runs" | sed -E 's/.* ([0-9.]+) pages\/s.*/\1/'; }
printf '%-10s %-12s %12s %12s %7s\n' encoding iconv "pages/s" "UTF-8 p/s" ratio
for pair in GB18030:GB18030 UTF16LE:UTF-16LE UTF16BE:UTF-16BE SJIS:CP932 EUCJP:EUC-JP EUCKR:CP949; do
  name=${pair%%:*}
  charset=${pair#*:}
  iconv -c -f UTF-8 -t "$charset" "$work/text.u8" > "$work/text.enc" 2>/dev/null || true
  iconv -f "$charset" -t UTF-8 "$work/text.enc" > "$work/same.u8"
  r=$(rate "$work/text.enc" "$name")
  u=$(rate "$work/same.u8" UTF8)
  printf '%-10s %-12s %12s %12s %7.2f\n' "$name" "$charset" "$r" "$u" "$(echo "$r / $u" | bc -l)"
done
