#!/usr/bin/env python3
"""The printer application's text jobs against the same text sent as PWG
raster (what an IPP Everywhere client sends after rendering the page): time
from submitting the job to the application reporting it completed, and
bytes per page at the printer. A benchmark, not a test: it prints a table.

  bench/printer_app_bench.py [BUILD_DIR]        RUNS=7 may be set

The text is made into a PDF by the print system's own text filter
(texttopdf, with the CJK font its charset file names) and that into PWG
raster at 300 dpi grey (cupsfilter), as a client would before sending; the
conversion is not timed. The jobs of the two kinds alternate, and the
ratio is the median of the paired ratios. The printer is a listener in the
benchmark. Needs: cups-filters, cups-ipp-utils, fonts-arphic-uming,
fortunes-zh (scripts/install-deps)."""

import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
os.environ.setdefault("TV_APP", os.path.join(BUILD, "bin", "tolvane-printer-app"))
os.environ.setdefault("TV_FONT_DIR", os.path.join(BUILD, "share"))
sys.path.insert(0, os.path.join(ROOT, "tests", "printer_app"))
import app_harness as h  # noqa: E402

RUNS = int(os.environ.get("RUNS", "7"))

# Print-Job, then Get-Job-Attributes every 5 ms until the job has ended.
TIMED_TEST = """{
  OPERATION Print-Job
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR name requesting-user-name bench
  ATTR mimeMediaType document-format $format
  FILE $filename
  STATUS successful-ok
}
{
  OPERATION Get-Job-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR integer job-id $job-id
  STATUS successful-ok
  EXPECT job-state WITH-VALUE 9 REPEAT-NO-MATCH
  REPEAT-LIMIT 20000
  DELAY 0.005
  DISPLAY job-impressions-completed
}
"""


def timed_job(server, test, path, fmt):
    start = time.monotonic()
    r = subprocess.run(["ipptool", "-T", "60", "-t", "-d", f"format={fmt}", "-f", path,
                        server.printer_uri("laser"), test], capture_output=True, text=True,
                       timeout=600)
    elapsed = time.monotonic() - start
    if r.returncode != 0:
        raise SystemExit(f"job failed: {r.stdout}")
    impressions = [int(line.rsplit("=", 1)[1]) for line in r.stdout.splitlines()
                   if "job-impressions-completed" in line]
    return elapsed, impressions[-1] if impressions else 0


def main():
    work = tempfile.mkdtemp(prefix="tv_app_bench_")
    subprocess.run([sys.executable, os.path.join(ROOT, "bench", "make_docs.py"),
                    os.path.join(work, "docs"), "--samples", os.path.join(ROOT, "samples")],
                   check=True, capture_output=True)
    docs = {}
    with open(os.path.join(work, "docs", "docs.tsv")) as f:
        for line in f:
            name, _, _, utf8 = line.rstrip("\n").split("\t")[:4]
            docs[name] = utf8
    test = os.path.join(work, "timed.test")
    with open(test, "w") as f:
        f.write(TIMED_TEST)
    printer = h.PrinterStandIn()
    server = h.AppServer(work).start()
    server.add_printer("laser", printer.app_uri)
    print("| document | pages | s per job, text / PWG raster | time ratio (paired) "
          "| bytes per page, text / PWG raster | fewer bytes |")
    print("|---|---:|---:|---:|---:|---:|")
    try:
        for name in ("fortunes-head", "tang300", "gb-sample"):
            text = docs[name]
            pdf = os.path.join(work, name + ".pdf")
            pwg = os.path.join(work, name + ".pwg")
            with open(pdf, "wb") as out:
                subprocess.run(["cupsfilter", "-i", "text/plain", "-m", "application/pdf",
                                "-o", "PageSize=A4", text], stdout=out,
                               stderr=subprocess.DEVNULL, check=True)
            with open(pwg, "wb") as out:
                subprocess.run(["cupsfilter", "-m", "image/pwg-raster", "-o", "PageSize=A4",
                                "-o", "ColorModel=Gray", "-o", "Resolution=300dpi", pdf],
                               stdout=out, stderr=subprocess.DEVNULL, check=True)
            times = {"text": [], "pwg": []}
            sizes, pages = {}, {}
            for _ in range(RUNS):
                for kind, path, fmt in (("text", text, "text/plain"),
                                        ("pwg", pwg, "image/pwg-raster")):
                    before = len(printer.received())
                    elapsed, pages[kind] = timed_job(server, test, path, fmt)
                    times[kind].append(elapsed)
                    got = h.wait_for(lambda: printer.received()[before:] or None, 30)
                    sizes[kind] = len(got[0])
            ratios = [p / t for t, p in zip(times["text"], times["pwg"])]
            per_page = {k: sizes[k] / pages[k] for k in sizes}
            print(f"| {name} | {pages['text']} / {pages['pwg']} | "
                  f"{statistics.median(times['text']):.3f} / {statistics.median(times['pwg']):.3f}"
                  f" | {statistics.median(ratios):.1f}x | {per_page['text']:.0f} / "
                  f"{per_page['pwg']:.0f} | {per_page['pwg'] / per_page['text']:.1f}x |")
    finally:
        server.stop()
        printer.close()


if __name__ == "__main__":
    main()
