#!/usr/bin/env python3
"""Prints the Markdown tables of bench/run_bench.sh from the tab-separated
files it leaves in its work directory.

  report.py WORK RUNS PEER_RUNS
"""

import os
import sys


def rows(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]


def tolvane_table(results, runs):
    """name hpsoft eviction compress secs bytes calls | pages distinct queue
    farthest bound pcl_pages pcl_downloads pcl_download_bytes"""
    print("### tolvane printing to a file (median of %s runs, whole process)" % runs)
    print()
    print("System calls: one run under `strace -f -c`, every call from start-up to exit.")
    print()
    print("| document | HPSOFT | eviction | COMPRESS | pages | pages/s | bytes/page "
          "| downloads/page | bytes/download | system calls/page | downloads (simulated) |")
    print("|---|---:|---|---|---:|---:|---:|---:|---:|---:|---|")
    by_run = {}
    for r in results:
        name, hpsoft, eviction, compress = r[0:4]
        secs, size, calls = float(r[4]), int(r[5]), int(r[6])
        pages, queue, farthest = int(r[7]), int(r[9]), int(r[10])
        pcl_pages, pcl_downloads, dl_bytes = int(r[12]), int(r[13]), int(r[14])
        by_run[(name, hpsoft, eviction, compress)] = (size / pcl_pages, pcl_pages)
        expected = queue if eviction == "queue" else farthest
        check = "same" if expected == pcl_downloads and pages == pcl_pages else \
            "DIFFERS: %d" % expected
        per_dl = "%.0f" % (dl_bytes / pcl_downloads) if pcl_downloads else "-"
        print("| %s | %s | %s | %s | %d | %.0f | %.0f | %.1f | %s | %.2f | %s |" % (
            name, hpsoft, eviction, compress, pcl_pages, pcl_pages / secs, size / pcl_pages,
            pcl_downloads / pcl_pages, per_dl, calls / pcl_pages, check))
    print()
    return by_run


def bounds_table(bounds):
    print("### glyph downloads against the bound (farthest next use, offline)")
    print()
    print("| document | HPSOFT | pages | distinct | queue (default) | over bound | "
          "farthest (EVICTION=FARTHEST) | over bound | bound |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    worst_queue, worst_farthest = 0.0, 0.0
    for r in bounds:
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


def peer_table(peers, by_run, peer_runs):
    """name off_s on_s pipe_s file_s pipe_bytes file_bytes peer_pages"""
    print("### tolvane (HPSOFT 8) beside paps + Ghostscript ljet4 300 dpi "
          "(median of %s runs each, in one hyperfine run)" % peer_runs)
    print()
    print("Pages/s of tolvane with the default order, COMPRESS off / on; the ratios are to "
          "the faster form of the pipeline. Bytes/page of tolvane and how many times fewer "
          "than the pipeline's, in four settings: COMPRESS off with the default order / "
          "with FARTHEST, then COMPRESS on, default / FARTHEST.")
    print()
    print("| document | pages | tolvane pages/s | pipeline pages/s (pipe / file) | "
          "pages/s ratio | tolvane bytes/page | pipeline bytes/page | fewer bytes |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    settings = [(c, e) for c in ("off", "on") for e in ("queue", "farthest")]
    for r in peers:
        name = r[0]
        off_s, on_s, pipe_s, file_s = map(float, r[1:5])
        pipe_bytes, file_bytes, peer_pages = int(r[5]), int(r[6]), int(r[7])
        pages = by_run[(name, "8", "queue", "off")][1]
        best = max(peer_pages / pipe_s, peer_pages / file_s)
        peer_bpp = min(pipe_bytes, file_bytes) / peer_pages
        bpp = [by_run[(name, "8", e, c)][0] for c, e in settings]
        pages_text = "%d" % pages if pages == peer_pages else "%d (pipeline %d)" % (pages,
                                                                                 peer_pages)
        print("| %s | %s | %.0f / %.0f | %.1f / %.1f | %.0fx / %.0fx | %s | %.0f | %s |" % (
            name, pages_text, pages / off_s, pages / on_s, peer_pages / pipe_s,
            peer_pages / file_s, pages / off_s / best, pages / on_s / best,
            " / ".join("%.0f" % b for b in bpp), peer_bpp,
            " / ".join("%.1fx" % (peer_bpp / b) for b in bpp)))
    print()


def memory_table(memory):
    if not memory:
        return
    print("### a %s MB document (fortunes repeated), COMPRESS on, one run each" % memory[0][0])
    print()
    print("| HPSOFT | eviction | largest resident memory | seconds | bytes sent | console |")
    print("|---:|---|---:|---:|---:|---|")
    for r in memory:
        print("| %s | %s | %.1f MB | %s | %d | %s |" % (
            r[1], r[2], int(r[3]) / 1024.0, r[4], int(r[5]), r[6]))
    print()


def main():
    work, runs, peer_runs = sys.argv[1:4]
    by_run = tolvane_table(rows(os.path.join(work, "tolvane.tsv")), runs)
    bounds_table(rows(os.path.join(work, "bounds.tsv")))
    peer_table(rows(os.path.join(work, "peers.tsv")), by_run, peer_runs)
    memory_table(rows(os.path.join(work, "memory.tsv")))


if __name__ == "__main__":
    main()
