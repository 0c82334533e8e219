#!/usr/bin/env bash
# Measures tolvane printing to a file against the pipeline a Linux user
# would use on a PCL printer (paps, then Ghostscript's ljet4 device at
# 300 dpi), and the slot cache's glyph downloads against the fewest any
# eviction order could need. Prints Markdown tables; it is not a test.
#
#   bench/run_bench.sh [BUILD_DIR]
#
# BUILD_DIR (default: build) must hold bin/tolvane, bin/mkcclib and
# bench/eviction_bench. Environment: RUNS (timed runs of tolvane, default
# 5), PEER_RUNS (timed runs of the pipeline, default 3), WORK (a directory
# for the documents and outputs, default a new temporary one).
#
# Needs: paps, ghostscript, hyperfine, fortunes-zh, fonts-arphic-gbsn00lp,
# python3 (scripts/install-deps installs them).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-5}
peer_runs=${PEER_RUNS:-3}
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
for t in paps gs hyperfine python3 iconv; do
  command -v "$t" >/dev/null || { echo "missing $t (scripts/install-deps)" >&2; exit 1; }
done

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
setup_run() {  # DIR HPSOFT EVICTION READER
  mkdir -p "$1"
  {
    echo "OUTPUT=out.pcl"
    echo "GLIMRA=$font"
    echo "HPSOFT=$2"
    if [ "$3" = farthest ]; then echo "EVICTION=FARTHEST"; fi
    if [ "$4" = big5 ]; then echo "BIG5=ON"; fi
  } >"$1/TOLVANE.CFG"
}

results=$work/tolvane.tsv
: >"$results"
echo "Timing tolvane ..." >&2
while IFS=$'\t' read -r name doc reader utf8; do
  for hpsoft in 1 8 87; do
    for eviction in queue farthest; do
      dir=$work/run/$name-$hpsoft-$eviction
      setup_run "$dir" "$hpsoft" "$eviction" "$reader"
      # Each run writes a new file (truncating the last run's output would
      # be the file system's time, not the program's).
      (cd "$dir" && hyperfine -N -w 1 -r "$runs" --prepare "rm -f $dir/OUT.PCL" \
        --export-json times.json "$tolvane $doc" >/dev/null 2>&1)
      seconds=$(median "$dir/times.json" 0)
      bytes=$(stat -c %s "$dir/OUT.PCL")
      big5_flag=()
      if [ "$reader" = big5 ]; then big5_flag=(--big5); fi
      # pages distinct queue farthest bound pcl_pages pcl_downloads
      sim_out=$("$sim" "${big5_flag[@]}" --pcl "$dir/OUT.PCL" "$hpsoft" "$doc")
      printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$hpsoft" "$eviction" "$seconds" "$bytes" \
        "$sim_out" >>"$results"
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
  case $name in fortunes | zipf) continue ;; esac  # the long ones take minutes a run
  dir=$work/peer/$name
  setup_run "$dir" 8 queue "$reader"
  (cd "$dir" && hyperfine -N -w 0 -r "$peer_runs" --export-json times.json \
    --prepare "rm -f $dir/OUT.PCL" --prepare "rm -f $dir/pipe.pcl" \
    --prepare "rm -f $dir/file.pcl $dir/file.pcl.ps" \
    "$tolvane $doc" "$work/peer-pipe.sh $utf8 $dir/pipe.pcl" \
    "$work/peer-file.sh $utf8 $dir/file.pcl" >/dev/null 2>&1)
  peer_pages=$(paps "${paps_args[@]}" "$utf8" | grep -c '^%%Page:')
  tv=$("$sim" $([ "$reader" = big5 ] && echo --big5) --pcl "$dir/OUT.PCL" 8 "$doc")
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$(median "$dir/times.json" 0)" \
    "$(stat -c %s "$dir/OUT.PCL")" "$(echo "$tv" | cut -f6)" \
    "$(median "$dir/times.json" 1)" "$(median "$dir/times.json" 2)" \
    "$(stat -c %s "$dir/pipe.pcl")" "$(stat -c %s "$dir/file.pcl")" "$peer_pages" >>"$peers"
done <"$work/docs/docs.tsv"

python3 - "$results" "$bounds" "$peers" "$runs" "$peer_runs" <<'EOF'
import sys

results, bounds, peers, runs, peer_runs = sys.argv[1:6]

def rows(path):
    with open(path) as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]

print("### tolvane printing to a file (median of %s runs, whole process)" % runs)
print()
print("| document | HPSOFT | eviction | pages | pages/s | bytes/page | downloads/page "
      "| downloads (simulated) |")
print("|---|---:|---|---:|---:|---:|---:|---|")
for r in rows(results):
    name, hpsoft, eviction, secs, size = r[0], r[1], r[2], float(r[3]), int(r[4])
    pages, queue, farthest, pcl_pages, pcl_downloads = (int(r[5]), int(r[7]), int(r[8]),
                                                        int(r[10]), int(r[11]))
    expected = queue if eviction == "queue" else farthest
    check = "same" if expected == pcl_downloads and pages == pcl_pages else \
        "DIFFERS: %d" % expected
    print("| %s | %s | %s | %d | %.0f | %.0f | %.1f | %s |" % (
        name, hpsoft, eviction, pcl_pages, pcl_pages / secs, size / pcl_pages,
        pcl_downloads / pcl_pages, check))
print()

print("### glyph downloads against the bound (farthest next use, offline)")
print()
print("| document | HPSOFT | pages | distinct | queue (default) | over bound | "
      "farthest (EVICTION=FARTHEST) | over bound | bound |")
print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
worst_queue, worst_farthest = 0.0, 0.0
for r in rows(bounds):
    name, hpsoft = r[0], r[1]
    pages, distinct, queue, farthest, bound = map(int, r[2:7])
    over_q = 100.0 * (queue - bound) / bound if bound else 0.0
    over_f = 100.0 * (farthest - bound) / bound if bound else 0.0
    worst_queue, worst_farthest = max(worst_queue, over_q), max(worst_farthest, over_f)
    print("| %s | %s | %d | %d | %d | %.1f%% | %d | %.1f%% | %d |" % (
        name, hpsoft, pages, distinct, queue, over_q, farthest, over_f, bound))
print()
print("Most over the bound: queue %.1f%%, farthest %.1f%%." % (worst_queue, worst_farthest))
print()

print("### tolvane (HPSOFT 8) beside paps + Ghostscript ljet4 300 dpi "
      "(median of %s runs each, side by side)" % peer_runs)
print()
by_run = {(r[0], r[1], r[2]): r for r in rows(results)}
print("| document | tolvane pages/s | pipeline pages/s (pipe / file) | pages/s ratio | "
      "tolvane bytes/page (default / FARTHEST) | pipeline bytes/page | "
      "bytes ratio (default / FARTHEST) |")
print("|---|---:|---:|---:|---:|---:|---:|")
for r in rows(peers):
    name = r[0]
    tv_s, tv_bytes, tv_pages = float(r[1]), int(r[2]), int(r[3])
    pipe_s, file_s, pipe_bytes, file_bytes, peer_pages = (float(r[4]), float(r[5]), int(r[6]),
                                                          int(r[7]), int(r[8]))
    tv_rate = tv_pages / tv_s
    pipe_rate, file_rate = peer_pages / pipe_s, peer_pages / file_s
    best = max(pipe_rate, file_rate)  # the ratio is taken against the faster form
    peer_bpp = min(pipe_bytes, file_bytes) / peer_pages
    far = by_run[(name, "8", "farthest")]
    far_bpp = int(far[4]) / int(far[10])
    print("| %s | %.0f | %.1f / %.1f | %.0fx | %.0f / %.0f | %.0f | %.1fx / %.1fx |" % (
        name, tv_rate, pipe_rate, file_rate, tv_rate / best, tv_bytes / tv_pages, far_bpp,
        peer_bpp, peer_bpp / (tv_bytes / tv_pages), peer_bpp / far_bpp))
EOF
