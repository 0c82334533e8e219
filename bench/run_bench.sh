#!/usr/bin/env bash
# Measures tolvane printing to a file against the pipeline a Linux user
# would use on a PCL printer (paps, then Ghostscript's ljet4 device at
# 300 dpi), the slot cache's glyph downloads against the fewest any
# eviction order could need, the system calls of a run (strace -c), and the
# memory of EVICTION=FARTHEST on a long document (GNU time). Prints Markdown
# tables (bench/report.py); it is not a test.
#
#   bench/run_bench.sh [BUILD_DIR]
#
# BUILD_DIR (default: build) must hold bin/tolvane, bin/mkcclib and
# bench/eviction_bench. Environment: RUNS (timed runs of tolvane, default
# 5), PEER_RUNS (timed runs of the pipeline, default 3), WORK (a directory
# for the documents and outputs, default a new temporary one), LONG_MB (the
# size of the long document of the memory table, default 100; 0 leaves it
# out).
#
# Needs: paps, ghostscript, hyperfine, strace, time, fortunes-zh,
# fonts-arphic-gbsn00lp, python3 (scripts/install-deps installs them).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-5}
peer_runs=${PEER_RUNS:-3}
long_mb=${LONG_MB:-100}
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"
work=$(cd "$work" && pwd)

tolvane=$build/bin/tolvane
mkcclib=$build/bin/mkcclib
sim=$build/bench/eviction_bench
song=/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf
for f in "$tolvane" "$sim"; do
  [ -x "$f" ] || { echo "missing $f: build it first" >&2; exit 1; }
done
for t in paps gs hyperfine strace python3 iconv; do
  command -v "$t" >/dev/null || { echo "missing $t (scripts/install-deps)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (scripts/install-deps)" >&2; exit 1; }

# The peer: the same text in UTF-8, the same GB Song font, 44 lines of 84
# columns on a page (12 characters and 4.8 lines per inch; paps rounds the
# line to 18 points, and A4 less 2 x 24 points holds 44 of them).
paps_args=(--font="AR PL SungtiL GB 12" --paper=a4 --cpi=12 --lpi=4.8
  --top-margin=24 --bottom-margin=24)
cat >"$work/peer-pipe.sh" <<EOF
#!/bin/sh
# paps piped into Ghostscript, as a user types it.
paps $(printf "'%s' " "${paps_args[@]}")"\$1" | gs -q -sDEVICE=ljet4 -r300 -o "\$2" -
EOF
cat >"$work/peer-file.sh" <<EOF
#!/bin/sh
# The same through a PostScript file (Ghostscript reads a file faster than
# a pipe).
paps $(printf "'%s' " "${paps_args[@]}")"\$1" >"\$2.ps" && gs -q -sDEVICE=ljet4 -r300 -o "\$2" "\$2.ps"
EOF
chmod +x "$work/peer-pipe.sh" "$work/peer-file.sh"

echo "Building the documents and the font file in $work ..." >&2
python3 "$root/bench/make_docs.py" "$work/docs" --samples "$root/samples"
font=$work/CCLIB.24
if [ -x "$mkcclib" ] && [ -f "$song" ]; then
  "$mkcclib" -q -s 24 "$song" "$font"
else
  # A synthetic font file of the full size: every glyph a seeded pattern.
  python3 -c "import random,sys; r=random.Random(24); sys.stdout.buffer.write(bytes(r.getrandbits(8) for _ in range(588816)))" >"$font"
fi

median() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['results'][int(sys.argv[2])]['median'])" "$1" "$2"; }

# One directory per document and configuration, with its TOLVANE.CFG.
setup_run() {  # DIR HPSOFT EVICTION READER COMPRESS
  mkdir -p "$1"
  {
    echo "OUTPUT=OUT.PCL"
    echo "GLIMRA=$font"
    echo "HPSOFT=$2"
    if [ "$3" = farthest ]; then echo "EVICTION=FARTHEST"; fi
    if [ "$4" = big5 ]; then echo "BIG5=ON"; fi
    if [ "$5" = on ]; then echo "COMPRESS=ON"; fi
  } >"$1/TOLVANE.CFG"
}

# The system calls of one run, all kinds together (the "total" line of
# strace -c, which counts every thread and child).
syscalls() {  # DIR DOC
  (cd "$1" && rm -f OUT.PCL && strace -f -c -o strace.txt "$tolvane" "$2" >/dev/null 2>&1)
  awk '$NF == "total" { print $4 }' "$1/strace.txt"
}

results=$work/tolvane.tsv
: >"$results"
echo "Timing tolvane ..." >&2
while IFS=$'\t' read -r name doc reader utf8; do
  big5_flag=()
  if [ "$reader" = big5 ]; then big5_flag=(--big5); fi
  for hpsoft in 1 8 87; do
    for eviction in queue farthest; do
      for compress in off on; do
        dir=$work/run/$name-$hpsoft-$eviction-$compress
        setup_run "$dir" "$hpsoft" "$eviction" "$reader" "$compress"
        calls=$(syscalls "$dir" "$doc")
        # Each run writes a new file (truncating the last run's output would
        # be the file system's time, not the program's).
        (cd "$dir" && hyperfine -N -w 1 -r "$runs" --prepare "rm -f $dir/OUT.PCL" \
          --export-json times.json "$tolvane $doc" >/dev/null 2>&1)
        [ -s "$dir/OUT.PCL" ] || { echo "tolvane wrote no $dir/OUT.PCL" >&2; exit 1; }
        # pages distinct queue farthest bound pcl_pages pcl_downloads
        # pcl_download_bytes
        sim_out=$("$sim" "${big5_flag[@]}" --pcl "$dir/OUT.PCL" "$hpsoft" "$doc")
        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$hpsoft" "$eviction" "$compress" \
          "$(median "$dir/times.json" 0)" "$(stat -c %s "$dir/OUT.PCL")" "$calls" "$sim_out" \
          >>"$results"
      done
    done
  done
done <"$work/docs/docs.tsv"

bounds=$work/bounds.tsv
: >"$bounds"
echo "Simulating the slot cache ..." >&2
while IFS=$'\t' read -r name doc reader utf8; do
  big5_flag=()
  if [ "$reader" = big5 ]; then big5_flag=(--big5); fi
  for hpsoft in 1 2 4 8 16 32 87; do
    printf '%s\t%s\t%s\n' "$name" "$hpsoft" "$("$sim" "${big5_flag[@]}" "$hpsoft" "$doc")" \
      >>"$bounds"
  done
done <"$work/docs/docs.tsv"

peers=$work/peers.tsv
: >"$peers"
echo "Timing tolvane beside paps + Ghostscript ..." >&2
while IFS=$'\t' read -r name doc reader utf8; do
  case $name in zipf) continue ;; esac  # 606 dense pages: minutes a run of the pipeline
  dir=$work/peer/$name
  setup_run "$dir/off" 8 queue "$reader" off
  setup_run "$dir/on" 8 queue "$reader" on
  # The four commands in one hyperfine run, one after the other.
  hyperfine -N -w 0 -r "$peer_runs" --export-json "$dir/times.json" \
    --prepare "rm -f $dir/off/OUT.PCL" --prepare "rm -f $dir/on/OUT.PCL" \
    --prepare "rm -f $dir/pipe.pcl" --prepare "rm -f $dir/file.pcl $dir/file.pcl.ps" \
    "sh -c 'cd $dir/off && exec $tolvane $doc'" "sh -c 'cd $dir/on && exec $tolvane $doc'" \
    "$work/peer-pipe.sh $utf8 $dir/pipe.pcl" "$work/peer-file.sh $utf8 $dir/file.pcl" \
    >/dev/null 2>&1
  peer_pages=$(paps "${paps_args[@]}" "$utf8" | grep -c '^%%Page:')
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" \
    "$(median "$dir/times.json" 0)" "$(median "$dir/times.json" 1)" \
    "$(median "$dir/times.json" 2)" "$(median "$dir/times.json" 3)" \
    "$(stat -c %s "$dir/pipe.pcl")" "$(stat -c %s "$dir/file.pcl")" "$peer_pages" >>"$peers"
done <"$work/docs/docs.tsv"

# EVICTION=FARTHEST on a long document, fortunes repeated to LONG_MB
# megabytes: the largest resident memory of the process (GNU time) and
# what the console said of the record of future uses.
memory=$work/memory.tsv
: >"$memory"
if [ "$long_mb" -gt 0 ]; then
  echo "Measuring memory on a $long_mb MB document ..." >&2
  long=$work/docs/long.gb
  fortunes=$(awk -F'\t' '$1 == "fortunes" { print $2 }' "$work/docs/docs.tsv")
  python3 -c "import sys; d = open(sys.argv[1], 'rb').read(); n = int(sys.argv[3]) * 1000000
open(sys.argv[2], 'wb').write((d * (n // len(d) + 1))[:n])" "$fortunes" "$long" "$long_mb"
  for hpsoft in 1 8; do
    for eviction in queue farthest; do
      dir=$work/memory/$hpsoft-$eviction
      setup_run "$dir" "$hpsoft" "$eviction" gb on
      (cd "$dir" && /usr/bin/time -f '%M %e' -o time.txt "$tolvane" "$long" >console.txt 2>&1)
      read -r kb secs <"$dir/time.txt"
      note=$(tr -d '\r' <"$dir/console.txt" | grep -a -o 'EVICTION=FARTHEST:.*' | head -1 || true)
      printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$long_mb" "$hpsoft" "$eviction" "$kb" "$secs" \
        "$(stat -c %s "$dir/OUT.PCL")" "${note:--}" >>"$memory"
    done
  done
fi

python3 "$root/bench/report.py" "$work" "$runs" "$peer_runs"
