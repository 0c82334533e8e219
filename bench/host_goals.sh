#!/usr/bin/env bash
# The host's cost of a job against its goals, in one table: CPU time and
# instructions a page, a printer with more memory no slower, pages a second
# and bytes against `paps | gs -sDEVICE=ljet4 -r300`, the bytes that are not
# glyph downloads, and the largest resident memory. The document is
# `fortunes` (bench/make_docs.py) repeated to 1 MB, and to 10 MB for the
# memory and the HPSOFT comparison; the peer prints the same text in UTF-8,
# folded to the same lines (it lays out the same number of pages). It is a
# benchmark, not a test: it prints figures and never fails on them.
#
#   bench/host_goals.sh BUILD
#
# Environment: RUNS (default 10, tolvane runs and pairs), PEER_RUNS (default
# 3; each peer run of the 1 MB document takes about 40 s), WORK (default a
# new temporary directory; kept documents and peer output are reused).
#
# Needs: hyperfine, python3, valgrind, /usr/bin/time, paps, gs, iconv,
# fortunes-zh, fonts-arphic-gbsn00lp (scripts/install-deps).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
runs=${RUNS:-10}
peer_runs=${PEER_RUNS:-3}
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
song=/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf

for t in hyperfine python3 valgrind paps gs iconv; do
  command -v "$t" >/dev/null || { echo "missing $t (scripts/install-deps)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (scripts/install-deps)" >&2; exit 1; }

if [ ! -f "$work/docs/docs.tsv" ]; then
  python3 "$root/bench/make_docs.py" "$work/docs" --samples "$root/samples" >/dev/null
fi
font=$work/CCLIB.24
[ -f "$font" ] || "$build/bin/mkcclib" -q -s 24 "$song" "$font"
fortunes=$(awk -F'\t' '$1 == "fortunes" { print $2 }' "$work/docs/docs.tsv")
for mb in 1 10; do
  doc=$work/docs/f$mb.gb
  [ -f "$doc" ] || python3 -c "import sys; d = open(sys.argv[1], 'rb').read(); n = int(sys.argv[3]) * 1000000
open(sys.argv[2], 'wb').write((d * (n // len(d) + 1))[:n])" "$fortunes" "$doc" "$mb"
done
# The same text for the peer; the cut at 1 MB may split the last character.
[ -f "$work/docs/f1.txt" ] || iconv -c -f GB2312 -t UTF-8 "$work/docs/f1.gb" >"$work/docs/f1.txt"

# A job directory: NAME, then TOLVANE.CFG lines after the output and font.
job() {
  local dir=$work/goal-$1
  shift
  mkdir -p "$dir"
  { echo "OUTPUT=OUT.PCL"; echo "GLIMRA=$font"; printf '%s\n' "$@"; } >"$dir/TOLVANE.CFG"
  echo "$dir"
}
d8=$(job hpsoft8 HPSOFT=8)
d87=$(job hpsoft87 HPSOFT=87)
dcf=$(job farthest HPSOFT=8 COMPRESS=ON EVICTION=FARTHEST)

# Runs tolvane in DIR on DOC once; prints its pages (from the job line).
pages_of() {
  (cd "$1" && rm -f OUT.PCL && "$build/bin/tolvane" "$2" 2>&1 | tr '\r' '\n' |
    grep -a -o '([0-9]* pages' | tail -1 | tr -dc 0-9)
}
# hyperfine of tolvane in DIR on DOC: "median-wall-ms mean-cpu-ms".
timed() {
  (cd "$1" && hyperfine -N -w 1 -r "$runs" --prepare "rm -f $1/OUT.PCL" \
    --export-json times.json "$build/bin/tolvane $2" >/dev/null 2>&1)
  python3 -c "import json,sys; r=json.load(open(sys.argv[1]))['results'][0]
print('%.2f %.2f' % (r['median']*1000, (r['user']+r['system'])*1000))" "$1/times.json"
}
rss_kb() { (cd "$1" && rm -f OUT.PCL && /usr/bin/time -f '%M' -o rss.txt "$build/bin/tolvane" "$2" >/dev/null 2>&1 && cat rss.txt); }

f1=$work/docs/f1.gb
f10=$work/docs/f10.gb
pages=$(pages_of "$d8" "$f1")
read -r wall8 cpu8 <<<"$(timed "$d8" "$f1")"
(cd "$d8" && rm -f OUT.PCL && valgrind --tool=callgrind --callgrind-out-file=cg.out \
  "$build/bin/tolvane" "$f1" >/dev/null 2>cg.txt)
ir=$(grep -o 'Collected : [0-9]*' "$d8/cg.txt" | tr -dc 0-9)

ratio87_1=$(python3 "$root/bench/paired_ratio.py" "$runs" "$build/bin/tolvane" "$d87" "$f1" "$d8" "$f1")
ratio87_10=$(python3 "$root/bench/paired_ratio.py" "$runs" "$build/bin/tolvane" "$d87" "$f10" "$d8" "$f10")

# The peer, as a user types it.
cat >"$work/peer-pipe.sh" <<'EOF'
#!/bin/sh
paps --font="AR PL SungtiL GB 12" --paper=a4 --cpi=12 --lpi=4.8 --top-margin=24 \
  --bottom-margin=24 "$1" | gs -q -sDEVICE=ljet4 -r300 -o "$2" -
EOF
chmod +x "$work/peer-pipe.sh"
peer_json=$work/peer-times-$peer_runs.json
if [ ! -f "$peer_json" ]; then
  hyperfine -N -r "$peer_runs" --export-json "$peer_json" \
    "$work/peer-pipe.sh $work/docs/f1.txt $work/peer-f1.pcl" >/dev/null 2>&1
fi
read -r peer_wall peer_cpu <<<"$(python3 -c "import json,sys; r=json.load(open(sys.argv[1]))['results'][0]
print('%.1f %.1f' % (r['median']*1000, (r['user']+r['system'])*1000))" "$peer_json")"
peer_pages=$(paps --font="AR PL SungtiL GB 12" --paper=a4 --cpi=12 --lpi=4.8 --top-margin=24 \
  --bottom-margin=24 "$work/docs/f1.txt" | grep -c '^%%Page:')
peer_bytes=$(stat -c %s "$work/peer-f1.pcl")

# Bytes: the default job and the smallest form (COMPRESS + FARTHEST).
pages_of "$d8" "$f1" >/dev/null
bytes8=$(stat -c %s "$d8/OUT.PCL")
pages_of "$dcf" "$f1" >/dev/null
bytes_cf=$(stat -c %s "$dcf/OUT.PCL")
not_glyph=$(python3 "$root/bench/pcl_bytes.py" "$dcf/OUT.PCL" | tail -1 | awk -F'|' '{ print $(NF-1) }' | tr -d ' ')

rss1=$(rss_kb "$d8" "$f1")
rss10=$(rss_kb "$d8" "$f10")
rss10_87=$(rss_kb "$d87" "$f10")

py() { python3 -c "print($1)"; }
met() { if python3 -c "import sys; sys.exit(0 if ($1) else 1)"; then echo met; else echo "not met"; fi; }
us_page=$(py "'%.1f' % ($cpu8 * 1000 / $pages)")
ipp=$((ir / pages))
pps=$(py "'%.0f' % ($pages / ($wall8 / 1000))")
peer_pps=$(py "'%.2f' % ($peer_pages / ($peer_wall / 1000))")
x_wall=$(py "'%.0f' % (($pages / $wall8) / ($peer_pages / $peer_wall))")
x_cpu=$(py "'%.0f' % (($pages / $cpu8) / ($peer_pages / $peer_cpu))")
x_bytes=$(py "'%.1f' % ($peer_bytes / $bytes_cf)")
x_bytes8=$(py "'%.1f' % ($peer_bytes / $bytes8)")

printf '1 MB document: %s pages (the peer lays out %s); %s runs, the peer %s.\n\n' \
  "$pages" "$peer_pages" "$runs" "$peer_runs"
printf '| figure | measured | goal | |\n|---|---:|---:|---|\n'
printf '| CPU a page, HPSOFT 8 (mean user+system / pages) | %s µs | ≤ 20 µs | %s |\n' "$us_page" "$(met "$us_page <= 20")"
printf '| instructions a page, HPSOFT 8 (callgrind) | %s | ≤ 150000 | %s |\n' "$ipp" "$(met "$ipp <= 150000")"
printf '| time HPSOFT 87 / HPSOFT 8, 1 MB (paired, wall CPU) | %s | ≤ 1 | %s |\n' "$ratio87_1" "$(met "${ratio87_1#* } <= 1")"
printf '| time HPSOFT 87 / HPSOFT 8, 10 MB (paired, wall CPU) | %s | ≤ 1 | %s |\n' "$ratio87_10" "$(met "${ratio87_10#* } <= 1")"
printf '| pages/s, tolvane (median wall %s ms) / peer (median wall %s ms) | %s / %s = %s× | ≥ 1000× | %s |\n' \
  "$wall8" "$peer_wall" "$pps" "$peer_pps" "$x_wall" "$(met "$x_wall >= 1000")"
printf '| the same by CPU time (%s ms / %s ms) | %s× | | |\n' "$cpu8" "$peer_cpu" "$x_cpu"
printf '| bytes not glyph downloads a page, COMPRESS + FARTHEST | %s | ≤ 1800 | %s |\n' "$not_glyph" "$(met "$not_glyph <= 1800")"
printf '| fewer bytes than the peer, COMPRESS + FARTHEST (%s / %s) | %s× | ≥ 20× | %s |\n' "$bytes_cf" "$peer_bytes" "$x_bytes" "$(met "$x_bytes >= 20")"
printf '| fewer bytes than the peer, default settings (%s) | %s× | | |\n' "$bytes8" "$x_bytes8"
printf '| largest resident memory, 1 MB / 10 MB, HPSOFT 8; 10 MB, HPSOFT 87 | %s / %s / %s KB | ≤ 5 MB | %s |\n' \
  "$rss1" "$rss10" "$rss10_87" "$(met "max($rss1, $rss10, $rss10_87) <= 5 * 1024")"
