#!/usr/bin/env python3
"""A job to a network printer on 127.0.0.1, against the same job to a file.

    bench/network_job.py [--runs N] DOC FONT BUILD_A [BUILD_B]

Prints DOC (GB2312 text) with the font file FONT, HPSOFT 8, by the tolvane
of each build: to a file, and to a stand-in network printer on 127.0.0.1
that reads everything and closes when the job closes its side. The jobs run
in turn, RUNS times each (15 by default); prints the median wall time of
each in milliseconds, and with two builds the median of the paired ratios
A / B of the network job. It is a benchmark, not a test.
"""
import argparse
import os
import socket
import statistics
import subprocess
import tempfile
import threading
import time


def printer(listener):
    while True:
        conn, _ = listener.accept()
        with conn:
            while conn.recv(1 << 16):
                pass


def run(binary, directory, doc):
    start = time.perf_counter()
    subprocess.run([binary, doc], cwd=directory, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("doc")
    parser.add_argument("font")
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    doc, font = os.path.abspath(args.doc), os.path.abspath(args.font)

    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    threading.Thread(target=printer, args=(listener,), daemon=True).start()
    port = listener.getsockname()[1]

    work = tempfile.mkdtemp()
    outputs = {"file": "OUTPUT=OUT.PCL", "network": f"OUTPUT=socket://127.0.0.1:{port}"}
    dirs = {}
    for name, line in outputs.items():
        dirs[name] = os.path.join(work, name)
        os.makedirs(dirs[name])
        with open(os.path.join(dirs[name], "TOLVANE.CFG"), "w") as cfg:
            cfg.write(f"{line}\nGLIMRA={font}\nHPSOFT=8\n")

    builds = [os.path.join(os.path.abspath(b), "bin", "tolvane") for b in args.builds]
    times = {(b, n): [] for b in builds for n in outputs}
    for b in builds:  # one warm-up each
        for n in outputs:
            run(b, dirs[n], doc)
    for _ in range(args.runs):
        for b in builds:
            for n in outputs:
                times[(b, n)].append(run(b, dirs[n], doc))

    print("| build | to a file, ms | to 127.0.0.1, ms |")
    print("|---|---:|---:|")
    for tag, b in zip("AB", builds):
        print(f"| {tag} | {statistics.median(times[(b, 'file')]):.1f} | "
              f"{statistics.median(times[(b, 'network')]):.1f} |")
    if len(builds) == 2:
        a, b = (times[(x, "network")] for x in builds)
        ratio = statistics.median(x / y for x, y in zip(a, b))
        print(f"\nnetwork job, paired ratio A / B (median of {args.runs}): {ratio:.2f}")


if __name__ == "__main__":
    main()
