#!/usr/bin/env python3
"""Paired timing of two print jobs on a shared machine.

  paired_ratio.py RUNS TOLVANE DIR_A FILE_A DIR_B FILE_B
  paired_ratio.py --builds RUNS TOLVANE_A TOLVANE_B DIR FILE

Runs job A (tolvane FILE_A in DIR_A) and job B in turn, RUNS pairs after one
warm-up each, the order flipped from pair to pair so that a change of load
weighs on both alike; each job's output file OUT.PCL is removed before it
runs. Prints the median over the pairs of time(A) / time(B), for the wall
clock and for the CPU time (user + system, from wait4), as "WALL CPU".
With --builds, job A and job B are the same document printed by two builds
of tolvane (a change measured against the build before it).
"""
import os
import statistics
import subprocess
import sys
import time


def run(tolvane, directory, path):
    try:
        os.remove(os.path.join(directory, "OUT.PCL"))
    except FileNotFoundError:
        pass
    start = time.perf_counter()
    child = subprocess.Popen([tolvane, path], cwd=directory, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"{path}: exit {child.returncode}")
    return wall, usage.ru_utime + usage.ru_stime


def main():
    if sys.argv[1] == "--builds":
        runs, tolvane_a, tolvane_b, directory, path = sys.argv[2:7]
        a, b = (tolvane_a, directory, path), (tolvane_b, directory, path)
    else:
        runs, tolvane, dir_a, file_a, dir_b, file_b = sys.argv[1:7]
        a, b = (tolvane, dir_a, file_a), (tolvane, dir_b, file_b)
    run(*a)
    run(*b)
    wall, cpu = [], []
    for i in range(int(runs)):
        if i % 2 == 0:
            ta, tb = run(*a), run(*b)
        else:
            tb, ta = run(*b), run(*a)
        wall.append(ta[0] / tb[0])
        cpu.append(ta[1] / tb[1] if tb[1] > 0 else float("nan"))
    print("%.3f %.3f" % (statistics.median(wall), statistics.median(cpu)))


if __name__ == "__main__":
    main()
