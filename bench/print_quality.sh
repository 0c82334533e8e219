#!/usr/bin/env bash
# Print quality and the cost of 600-dpi printing, as figures (not a test).
#
#   bench/print_quality.sh [BUILD_DIR]
#
# 1. Agreement with the outline: the 400 most frequent ideographs of the
#    Tang poems (fortunes-zh) in AR PL SungtiL GB, each glyph as a Unicode
#    font file holds it, against the unhinted outline on a 600-dpi grid
#    (bench/glyph_quality, intersection over union): in place, the glyph's
#    dots against the outline where the renderer put it, at its scale, as
#    the printed page has them; and stretched, the two ink boxes brought to
#    one size (a dot of ink more at a stroke's end then shifts every
#    stroke of the glyph). For the hinted rendering mkcclib used before
#    (--hinting) and the stroke-keeping one it uses now; and the glyphs of
#    CJK punctuation, full-width forms and frequent ideographs that keep
#    less than 70 % of their outline's ink, in both fonts Debian ships.
# 2. The Tang poems printed by tolvane with the 96-dot Song font at 600 dpi
#    (COMPRESS on) and by paps into Ghostscript's ljet4 device at 600 dpi,
#    on the same page layout: bytes a page and pages a second (hyperfine
#    medians, RUNS runs each, default 5), and their ratios; where the bytes
#    go (bench/pcl_bytes.py) and what glyphs cut to their black box would
#    take (bench/black_box_downloads.py); bytes a page by HPSOFT and
#    EVICTION, on the Tang poems and on the Chinese fortunes (957 pages,
#    whose paps + gs run takes a minute and a half).
#
# Needs: fonts-arphic-gbsn00lp, fonts-wqy-zenhei, fortunes-zh, paps,
# ghostscript, hyperfine (scripts/install-deps installs them).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-5}
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"
song=/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf
zenhei=/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc
tang=/usr/share/games/fortunes/tang300.u8
mkcclib=$build/bin/mkcclib
quality=$build/bench/glyph_quality
tolvane=$build/bin/tolvane
for f in "$mkcclib" "$quality" "$tolvane"; do
  [ -x "$f" ] || { echo "missing $f: build it first" >&2; exit 1; }
done
for t in paps gs hyperfine python3; do
  command -v "$t" >/dev/null || { echo "missing $t (scripts/install-deps)" >&2; exit 1; }
done

field() {  # LINE-PREFIX FIELD-NUMBER (of glyph_quality's output)
  awk -v p="$1" -v n="$2" '$1 == p { print $n }'
}

echo "Building the font files in $work ..." >&2
for size in 24 48 96; do
  "$mkcclib" -q --unicode -s "$size" "$song" "$work/SONG.$size"
  if [ "$size" != 96 ]; then
    "$mkcclib" -q --unicode --hinting -s "$size" "$song" "$work/SONG-HINTED.$size"
  fi
done

echo
echo "Agreement with the outline (the 400 most frequent ideographs of the Tang poems, AR PL SungtiL GB, on a 600-dpi grid)"
echo
echo "| glyphs | rendering | in place: mean | worst | stretched: mean | worst |"
echo "|---|---|---|---|---|---|"
for size in 24 48 96; do
  for kind in HINTED new; do
    file=$work/SONG.$size
    what="every stroke kept"
    if [ "$kind" = HINTED ]; then
      [ "$size" = 96 ] && continue
      file=$work/SONG-HINTED.$size
      what="hinted (before)"
    fi
    out=$("$quality" --file "$file" --text "$tang" --top 400 "$song" "$size")
    printf '| %s x %s dots | %s | %s | %s | %s | %s |\n' "$size" "$size" "$what" \
      "$(field agreement 3 <<<"$out")" "$(field agreement 5 <<<"$out")" \
      "$(field stretched 3 <<<"$out")" "$(field stretched 5 <<<"$out")"
  done
done

echo
echo "Glyphs under 70 % of their outline's ink (CJK punctuation, full-width forms, and the 400 ideographs)"
echo
echo "| font | dots | hinted (before) | every stroke kept |"
echo "|---|---|---|---|"
for font in "$zenhei" "$song"; do
  for size in 16 24 48 96; do
    before=$("$quality" --hinting --text "$tang" --symbols "$font" "$size" | awk '$1 == "ink" { print $9 }')
    after=$("$quality" --text "$tang" --symbols "$font" "$size" | awk '$1 == "ink" { print $9 }')
    printf '| %s | %s | %s | %s |\n' "$(basename "$font")" "$size" "$before" "$after"
  done
done

echo
echo "600 dpi: the Tang poems, tolvane (96-dot Song font, COMPRESS on) against paps | gs -sDEVICE=ljet4 -r600"
echo
mkdir -p "$work/run"
cp "$tang" "$work/run/TANG.TXT"
printf 'OUTPUT=OUT.PCL\nGLIMRA=%s\nCOMPRESS=ON\n' "$work/SONG.96" >"$work/run/TOLVANE.CFG"
paps_args=(--font="AR PL SungtiL GB 12" --paper=a4 --cpi=12 --lpi=4.8
  --top-margin=24 --bottom-margin=24)
cat >"$work/peer.sh" <<PEER
#!/bin/sh
paps $(printf "'%s' " "${paps_args[@]}")"\$1" | gs -q -sDEVICE=ljet4 -r600 -o "\$2" -
PEER
chmod +x "$work/peer.sh"
(cd "$work/run" && hyperfine -N -w 1 -r "$runs" --export-json "$work/times.json" \
  "$tolvane TANG.TXT" "$work/peer.sh TANG.TXT $work/PEER.PCL" >/dev/null 2>&1)
pages=$(cd "$work/run" && "$tolvane" TANG.TXT 2>&1 | grep -o '([0-9]* pages' | grep -o '[0-9]*' | tail -1)
paps "${paps_args[@]}" "$work/run/TANG.TXT" >"$work/TANG.PS"
peer_pages=$(grep -c '^%%Page:' "$work/TANG.PS")
python3 - "$work/times.json" "$pages" "$(stat -c %s "$work/run/OUT.PCL")" \
  "$peer_pages" "$(stat -c %s "$work/PEER.PCL")" <<'PY'
import json, sys
times = [r["median"] for r in json.load(open(sys.argv[1]))["results"]]
pages, size, peer_pages, peer_size = (int(v) for v in sys.argv[2:])
rate, peer_rate = pages / times[0], peer_pages / times[1]
print("| | pages | bytes a page | pages/s (median) |")
print("|---|---|---|---|")
print(f"| tolvane, 600 dpi | {pages} | {size / pages:,.0f} | {rate:,.1f} |")
print(f"| paps + gs ljet4 -r600 | {peer_pages} | {peer_size / peer_pages:,.0f} | {peer_rate:,.2f} |")
print(f"| ratio | | {peer_size / peer_pages / (size / pages):.1f}x fewer | {rate / peer_rate:,.0f}x |")
PY

echo
echo "Where the Tang poems' bytes go (HPSOFT 8), and what glyphs cut to their black box would take"
echo
python3 "$root/bench/pcl_bytes.py" "$work/run/OUT.PCL" | sed 's/^/    /'
python3 "$root/bench/black_box_downloads.py" "$work/run/OUT.PCL" "$pages" | sed 's/^/    /'

# A longer document: the Chinese fortunes (fortunes-zh, folded as the other
# benchmarks fold them), whose characters come back page after page.
python3 "$root/bench/make_docs.py" "$work/docs" --samples "$root/samples" >/dev/null
cp "$work/docs/fortunes.txt" "$work/run/FORTUNES.TXT"
"$work/peer.sh" "$work/run/FORTUNES.TXT" "$work/FORTUNES-PEER.PCL"
paps "${paps_args[@]}" "$work/run/FORTUNES.TXT" >"$work/FORTUNES.PS"
fortune_peer=$(( $(stat -c %s "$work/FORTUNES-PEER.PCL") / $(grep -c '^%%Page:' "$work/FORTUNES.PS") ))
tang_peer=$(( $(stat -c %s "$work/PEER.PCL") / peer_pages ))

echo
echo "Bytes a page at 600 dpi by the printer's memory for soft fonts (HPSOFT) and the eviction order, against paps | gs"
echo
echo "| document | pages | HPSOFT | EVICTION | bytes a page | downloads | fewer than paps + gs |"
echo "|---|---|---|---|---|---|---|"
for doc in TANG FORTUNES; do
  peer=$tang_peer
  [ "$doc" = FORTUNES ] && peer=$fortune_peer
  for hpsoft in 8 16; do
    for eviction in QUEUE FARTHEST; do
      printf 'OUTPUT=BYTES.PCL\nGLIMRA=%s\nCOMPRESS=ON\nHPSOFT=%s\nEVICTION=%s\n' \
        "$work/SONG.96" "$hpsoft" "$eviction" >"$work/run/TOLVANE.CFG"
      n=$(cd "$work/run" && "$tolvane" "$doc.TXT" 2>&1 | grep -o '([0-9]* pages' | grep -o '[0-9]*' | tail -1)
      size=$(stat -c %s "$work/run/BYTES.PCL")
      downloads=$(python3 -c 'import re, sys; print(len(re.findall(rb"\x1b\*c[0-9]+d[0-9]+E\x1b\(s[0-9]+W", open(sys.argv[1], "rb").read())))' "$work/run/BYTES.PCL")
      python3 -c "import sys; n, size, peer = map(int, sys.argv[1:4]); print(f'| {sys.argv[4]} | {n} | {sys.argv[5]} | {sys.argv[6]} | {size / n:,.0f} | {sys.argv[7]} | {peer / (size / n):.1f}x |')" \
        "$n" "$size" "$peer" "$doc" "$hpsoft" "$eviction" "$downloads"
    done
  done
done
