#!/usr/bin/env bash
# Two pages a sheet, as figures (not a test): the same text printed two
# pages to a landscape sheet by tolvane (NUP=2, the 24-dot Song font
# CCLIB.24 of the build) and by paps --landscape --columns=2 into
# Ghostscript's ljet4 device at 300 dpi, the raster path's two columns on a
# landscape sheet: sheets, bytes a sheet, the time a job takes, pages and
# sheets a second (the raster path's layout puts the text on more sheets,
# so the time for the whole text is what compares). The two jobs run in
# turn, RUNS pairs (default 10) after a warm-up, the order flipped from pair
# to pair; the time ratio is the median of the pairs' ratios.
#
#   bench/two_up_bench.sh [BUILD_DIR] [TEXT]
#
# TEXT defaults to the Tang poems of fortunes-zh (UTF-8). Needs: paps,
# ghostscript, fonts-arphic-gbsn00lp, fortunes-zh, python3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
text=${2:-/usr/share/games/fortunes/tang300.u8}
runs=${RUNS:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for t in paps gs python3; do
  command -v "$t" >/dev/null || { echo "missing $t (scripts/install-deps)" >&2; exit 1; }
done
cp "$text" "$work/TEXT.TXT"
cp "$build/share/CCLIB.24" "$work/"
printf 'OUTPUT=OUT.PCL\nGLIMRA=CCLIB.24\nNUP=2\nPAPERSIZE=LETTER\n' >"$work/TOLVANE.CFG"
cat >"$work/peer.sh" <<'PEER'
#!/bin/sh
paps --landscape --columns=2 --paper=letter --font="AR PL SungtiL GB 12" --cpi=12 --lpi=4.8 \
  TEXT.TXT | gs -q -sDEVICE=ljet4 -r300 -o PEER.PCL -
PEER
chmod +x "$work/peer.sh"

python3 - "$work" "$build/bin/tolvane" "$runs" <<'PY'
import os, re, statistics, subprocess, sys, time
work, tolvane, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
jobs = {"tolvane": [tolvane, "TEXT.TXT"], "peer": ["./peer.sh"]}

def timed(name):
    start = time.perf_counter()
    out = subprocess.run(jobs[name], cwd=work, stdin=subprocess.DEVNULL, capture_output=True,
                         text=True, check=True)
    return time.perf_counter() - start, out

_, first = timed("tolvane")
timed("peer")
pages = int(re.findall(r"\((\d+) pages", first.stdout + first.stderr)[-1])
sheets = (pages + 1) // 2
ps = subprocess.run(["sh", "-c", "paps --landscape --columns=2 --paper=letter "
                     "--font='AR PL SungtiL GB 12' --cpi=12 --lpi=4.8 TEXT.TXT"],
                    cwd=work, capture_output=True, check=True).stdout
peer_sheets = ps.count(b"\n%%Page:")
ratios, ours, theirs = [], [], []
for i in range(runs):
    order = ["tolvane", "peer"] if i % 2 == 0 else ["peer", "tolvane"]
    t = {name: timed(name)[0] for name in order}
    ours.append(t["tolvane"])
    theirs.append(t["peer"])
    ratios.append(t["peer"] / t["tolvane"])
size = os.path.getsize(os.path.join(work, "OUT.PCL"))
peer_size = os.path.getsize(os.path.join(work, "PEER.PCL"))
print("| | pages | sheets | bytes a sheet | s a job (median) | pages/s | sheets/s |")
print("|---|---:|---:|---:|---:|---:|---:|")
t_ours, t_theirs = statistics.median(ours), statistics.median(theirs)
print(f"| tolvane NUP=2 | {pages} | {sheets} | {size / sheets:,.0f} | {t_ours:.3f} | "
      f"{pages / t_ours:,.0f} | {sheets / t_ours:,.0f} |")
print(f"| paps --landscape --columns=2, gs ljet4 -r300 | {2 * peer_sheets} columns | {peer_sheets} | "
      f"{peer_size / peer_sheets:,.0f} | {t_theirs:.3f} | {2 * peer_sheets / t_theirs:,.1f} | "
      f"{peer_sheets / t_theirs:,.2f} |")
print(f"| ratio | | | {peer_size / peer_sheets / (size / sheets):.1f}x fewer | "
      f"{statistics.median(ratios):,.0f}x faster (median of {runs} paired ratios) | | |")
PY
