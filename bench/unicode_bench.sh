#!/usr/bin/env bash
# The same text printed two ways: as GB2312 with a font file in GB2312
# order (CCLIB.24, from the free Song font), and as UTF-8 with a Unicode
# font file (CCLIBU.24, from WenQuanYi Zen Hei). Prints, per document, the
# pages, the median pages/s of each (hyperfine), their ratio, the median
# of the paired ratios from runs taken in turn (bench/paired_ratio.py: wall
# clock and CPU time; a change of the machine's load weighs on both jobs
# alike, where hyperfine times all runs of one job, then all of the other),
# the peak memory of each job (GNU time), and the memory of the
# glyph-keyed tables (unicode_tables_bench). It is a benchmark, not a test.
#
#   bench/unicode_bench.sh [BUILD_DIR]      RUNS (default 10), WORK may be set
#
# Needs: hyperfine, time, python3, iconv, fortunes-zh, fonts-arphic-gbsn00lp,
# fonts-wqy-zenhei (scripts/install-deps installs them).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-10}
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
tolvane=$build/bin/tolvane
mkcclib=$build/bin/mkcclib
tables=$build/bench/unicode_tables_bench
song=/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf
zenhei=/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc
for f in "$tolvane" "$mkcclib" "$tables" "$song" "$zenhei"; do
  [ -e "$f" ] || { echo "missing $f (build, or scripts/install-deps)" >&2; exit 1; }
done

python3 "$root/bench/make_docs.py" "$work/docs" --samples "$root/samples" >/dev/null
"$mkcclib" -q -s 24 "$song" "$work/CCLIB.24"
"$mkcclib" -q --unicode -s 24 "$zenhei" "$work/CCLIBU.24"

median() {  # the median of command N in a hyperfine JSON file
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"])' "$1" "$2"
}

echo "| document | pages | GB2312 + CCLIB.24 pages/s | UTF-8 + CCLIBU.24 pages/s | ratio | paired ratio, wall / CPU | peak memory, GB / UTF-8 (KB) |"
echo "|---|---:|---:|---:|---:|---:|---:|"
for name in fortunes-head fortunes tang300 song100 zipf-head zipf; do
  gb=$work/docs/$name.gb
  utf8=$work/docs/$name.txt
  for kind in gb u; do
    dir=$work/run/$name-$kind
    mkdir -p "$dir"
    font=CCLIB.24
    [ "$kind" = u ] && font=CCLIBU.24
    printf 'OUTPUT=OUT.PCL\nGLIMRA=%s\n' "$work/$font" >"$dir/TOLVANE.CFG"
  done
  # The page counts must agree: the same lines on the same pages.
  pages_gb=$(cd "$work/run/$name-gb" && "$tolvane" "$gb" </dev/null | grep -o '(\([0-9]*\) pages' | grep -o '[0-9]*')
  pages_u=$(cd "$work/run/$name-u" && "$tolvane" "$utf8" </dev/null | grep -o '(\([0-9]*\) pages' | grep -o '[0-9]*')
  [ "$pages_gb" = "$pages_u" ] || echo "($name: $pages_gb pages as GB2312, $pages_u as UTF-8)" >&2
  hyperfine -N -w 1 -r "$runs" --export-json "$work/run/$name.json" \
    --prepare "rm -f $work/run/$name-gb/OUT.PCL $work/run/$name-u/OUT.PCL" \
    "sh -c 'cd $work/run/$name-gb && exec $tolvane $gb </dev/null >/dev/null'" \
    "sh -c 'cd $work/run/$name-u && exec $tolvane $utf8 </dev/null >/dev/null'" >/dev/null 2>&1
  t_gb=$(median "$work/run/$name.json" 0)
  t_u=$(median "$work/run/$name.json" 1)
  rss_gb=$(cd "$work/run/$name-gb" && /usr/bin/time -f %M "$tolvane" "$gb" </dev/null 2>&1 >/dev/null | tail -1)
  rss_u=$(cd "$work/run/$name-u" && /usr/bin/time -f %M "$tolvane" "$utf8" </dev/null 2>&1 >/dev/null | tail -1)
  # GB time / UTF-8 time, as the ratio of pages/s.
  paired=$(python3 "$root/bench/paired_ratio.py" "$runs" "$tolvane" "$work/run/$name-gb" "$gb" \
    "$work/run/$name-u" "$utf8")
  python3 -c 'import sys; p=int(sys.argv[1]); a=float(sys.argv[2]); b=float(sys.argv[3]); w,c=sys.argv[7].split();
print("| %s | %d | %.0f | %.0f | %.2f | %.2f / %.2f | %s / %s |" % (sys.argv[4], p, p/a, p/b, (p/b)/(p/a), float(w), float(c), sys.argv[5], sys.argv[6]))' \
    "$pages_gb" "$t_gb" "$t_u" "$name" "$rss_gb" "$rss_u" "$paired"
done
echo
"$tables" --runs 3 --font "$work/CCLIBU.24"
