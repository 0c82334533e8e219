#!/usr/bin/env bash
# Printing through the print scheduler: tolvane-filter's queue against the
# scheduler's own text path (texttopdf, then Ghostscript's ljet4 device) for
# the same UTF-8 documents; a private cupsd, a listener as the printer.
# A benchmark, not a test: it prints a table (bench/cups_bench.cpp).
#   bench/cups_bench.sh [BUILD_DIR]      RUNS=5 and WORK=DIR may be set
# Needs: cups, cups-filters, ghostscript, fortunes-zh (scripts/install-deps),
# a build with tests (the scheduler harness), and gpcl6 (on PATH, else
# ../shared/tools/gpcl6).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-5}
work=${WORK:-$(mktemp -d)}
[ -n "${WORK:-}" ] || trap 'rm -rf "$work"' EXIT
gpcl6=$(command -v gpcl6 || echo "$root/../shared/tools/gpcl6")
for f in "$build/bench/cups_bench" "$build/bin/tolvane-filter" "$build/share/CCLIB.24" "$gpcl6"; do
  [ -e "$f" ] || { echo "missing $f (build with tests, and the default font file)" >&2; exit 1; }
done
echo "Building the documents in $work ..." >&2
python3 "$root/bench/make_docs.py" "$work/docs" --samples "$root/samples" >&2
# The UTF-8 forms of the documents short enough for the text path.
docs=()
for name in fortunes-head tang300 song100 zipf-head gb-sample hz-sample big5-sample; do
  f=$(awk -F'\t' -v n="$name" '$1 == n { print $4 }' "$work/docs/docs.tsv")
  [ -n "$f" ] && docs+=("$f")
done
"$build/bench/cups_bench" "$build/bin/tolvane-filter" "$root/cups/tolvane.ppd" \
  "$build/share/CCLIB.24" "$gpcl6" "$runs" "${docs[@]}"
