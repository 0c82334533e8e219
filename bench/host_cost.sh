#!/usr/bin/env bash
# The host's cost of a job: `fortunes` (bench/make_docs.py) repeated to 1 MB
# and to 10 MB, printed to a file with the default settings at HPSOFT 8 and
# 87 (and any further settings given in EXTRA, one TOLVANE.CFG line each).
# With one build it prints, per job, the median wall and CPU time of RUNS
# runs (hyperfine), pages, bytes and the largest resident memory (GNU
# time), and with CALLGRIND=1 the instructions per page (valgrind). With
# two builds it also prints the paired ratios build A / build B
# (bench/paired_ratio.py --builds: the two builds in turn) and whether the
# two builds wrote the same bytes. It is a benchmark, not a test.
#
#   bench/host_cost.sh BUILD_A [BUILD_B]
#
# Environment: RUNS (default 10), WORK (default a new temporary directory),
# SIZES (default "1 10", megabytes), HPSOFTS (default "8 87"), EXTRA.
#
# Needs: hyperfine, python3, /usr/bin/time, fortunes-zh,
# fonts-arphic-gbsn00lp (scripts/install-deps), valgrind for CALLGRIND=1.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_a=$(cd "$1" && pwd)
build_b=
if [ $# -ge 2 ]; then build_b=$(cd "$2" && pwd); fi
runs=${RUNS:-10}
sizes=${SIZES:-1 10}
hpsofts=${HPSOFTS:-8 87}
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
song=/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf

for t in hyperfine python3; do
  command -v "$t" >/dev/null || { echo "missing $t (scripts/install-deps)" >&2; exit 1; }
done

if [ ! -f "$work/docs/docs.tsv" ]; then
  python3 "$root/bench/make_docs.py" "$work/docs" --samples "$root/samples" >/dev/null
fi
font=$work/CCLIB.24
[ -f "$font" ] || "$build_a/bin/mkcclib" -q -s 24 "$song" "$font"
fortunes=$(awk -F'\t' '$1 == "fortunes" { print $2 }' "$work/docs/docs.tsv")

median() { python3 -c "import json,sys; r=json.load(open(sys.argv[1]))['results'][0]; print('%.1f %.1f' % (r['median']*1000, (r['user']+r['system'])*1000))" "$1"; }

printf '| MB | HPSOFT | build | pages | bytes | ms wall (median) | ms CPU (mean) | max RSS KB | instructions/page |\n'
printf '|---:|---:|---|---:|---:|---:|---:|---:|---:|\n'
pairs=()
for mb in $sizes; do
  doc=$work/docs/f$mb.gb
  [ -f "$doc" ] || python3 -c "import sys; d = open(sys.argv[1], 'rb').read(); n = int(sys.argv[3]) * 1000000
open(sys.argv[2], 'wb').write((d * (n // len(d) + 1))[:n])" "$fortunes" "$doc" "$mb"
  for hpsoft in $hpsofts; do
    dir=$work/run-$mb-$hpsoft
    mkdir -p "$dir"
    {
      echo "OUTPUT=OUT.PCL"
      echo "GLIMRA=$font"
      echo "HPSOFT=$hpsoft"
      if [ -n "${EXTRA:-}" ]; then printf '%s\n' "$EXTRA"; fi
    } >"$dir/TOLVANE.CFG"
    for build in "$build_a" $build_b; do
      tag=$([ "$build" = "$build_a" ] && echo A || echo B)
      (cd "$dir" && hyperfine -N -w 1 -r "$runs" --prepare "rm -f $dir/OUT.PCL" \
        --export-json "times-$tag.json" "$build/bin/tolvane $doc" >/dev/null 2>&1)
      (cd "$dir" && rm -f OUT.PCL && /usr/bin/time -f '%M' -o "rss-$tag.txt" \
        "$build/bin/tolvane" "$doc" >console-$tag.txt 2>&1 && mv OUT.PCL "out-$tag.pcl")
      pages=$(tr '\r' '\n' <"$dir/console-$tag.txt" | grep -a -o '([0-9]* pages' | tail -1 | tr -dc 0-9)
      ipp=-
      if [ "${CALLGRIND:-0}" = 1 ]; then
        (cd "$dir" && rm -f OUT.PCL && valgrind --tool=callgrind --callgrind-out-file=cg-$tag.out \
          "$build/bin/tolvane" "$doc" >/dev/null 2>cg-$tag.txt)
        ir=$(grep -o 'Collected : [0-9]*' "$dir/cg-$tag.txt" | tr -dc 0-9)
        ipp=$((ir / pages))
      fi
      read -r wall cpu <<<"$(median "$dir/times-$tag.json")"
      printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$mb" "$hpsoft" "$tag" "$pages" \
        "$(stat -c %s "$dir/out-$tag.pcl")" "$wall" "$cpu" "$(cat "$dir/rss-$tag.txt")" "$ipp"
    done
    if [ -n "$build_b" ]; then
      same=$(cmp -s "$dir/out-A.pcl" "$dir/out-B.pcl" && echo same || echo DIFFERENT)
      ratio=$(python3 "$root/bench/paired_ratio.py" --builds "$runs" "$build_a/bin/tolvane" \
        "$build_b/bin/tolvane" "$dir" "$doc")
      pairs+=("| $mb | $hpsoft | ${ratio% *} | ${ratio#* } | $same |")
    fi
  done
done
if [ -n "$build_b" ]; then
  printf '\nPaired ratios, time of A / time of B (median of %s pairs):\n\n' "$runs"
  printf '| MB | HPSOFT | wall | CPU | output |\n|---:|---:|---:|---:|---|\n'
  printf '%s\n' "${pairs[@]}"
fi
