#!/bin/sh
# cmake --install into a scratch prefix puts the programs, the filter and
# the PPD where the scheduler looks (relative to the prefix), the font
# files and the man pages; the installed PPD and man pages are clean.
#   install_test.sh BUILD_DIR SERVERBIN DATADIR
set -eu
build=$1 serverbin=$2 datadir=$3
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
cmake --install "$build" --prefix "$dest/usr" >"$dest/install.log"
status=0
expect() {
  if [ ! -e "$dest/usr/$1" ]; then
    echo "not installed: $1"
    status=1
  fi
}
for f in bin/tolvane bin/glimra bin/tarnis bin/mkcclib bin/pcl2png \
         "$serverbin/filter/tolvane-filter" "$datadir/model/tolvane.ppd" \
         share/man/man1/tolvane.1 share/man/man1/glimra.1 share/man/man1/tarnis.1 \
         share/man/man1/mkcclib.1 share/man/man1/pcl2png.1 share/man/man8/tolvane-filter.8; do
  expect "$f"
done
for font in CCLIB.24 CCLIB.48 CCLIBU.24 CCLIBU.96; do
  if [ -e "$build/share/$font" ]; then expect share/tolvane/$font; expect share/tolvane/README.fonts; fi
done
[ -x "$dest/usr/$serverbin/filter/tolvane-filter" ] || { echo "the filter is not executable"; status=1; }
if ! cupstestppd -q -I filters "$dest/usr/$datadir/model/tolvane.ppd"; then
  cupstestppd -I filters "$dest/usr/$datadir/model/tolvane.ppd" || true
  status=1
fi
for page in "$dest"/usr/share/man/man*/*; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
  if [ -n "$warnings" ]; then
    echo "$page: $warnings"
    status=1
  fi
done
exit $status
