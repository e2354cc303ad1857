#!/usr/bin/env bash
# make-icons.sh -- the application icons, cut from the show's own picture.
# Usage: tools/make-icons.sh RECORD_EXE OUTDIR
#
# RECORD_EXE is a built bbstro-record. It writes one frame of the show; a 32x32 square of
# it (the title's "BBS" where the two lights meet and mix to purple) is scaled by nearest
# pixel, so the icons keep the show's sharp pixels and colours. Writes
#   OUTDIR/hicolor/<S>x<S>/apps/io.github.bbstro.bbstro.png  for S in 16 22 24 32 48 64 128 256
#   OUTDIR/bbstro.ico                                         (16, 32, 48 and 256 pixels)
# Needs ImageMagick's convert.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: make-icons.sh RECORD_EXE OUTDIR" >&2
    exit 2
fi
record=$1
outdir=$2
APP_ID=io.github.bbstro.bbstro
SIZES=(16 22 24 32 48 64 128 256)
ICO_SIZES=(16 32 48 256)
FRAME=60                # the lights meet under the title
CROP=32x32+188+1        # the title's "BBS", one row below the screen's black top row

command -v convert >/dev/null || { echo "make-icons.sh: ImageMagick's convert is needed" >&2; exit 1; }
mkdir -p "$outdir"
work=$(mktemp -d "$outdir/.icons.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$record" --start "$FRAME" --frames 1 -o "$work/frame.png"
convert "$work/frame.png" -crop "$CROP" +repage "$work/square.png"

# No time stamps or other metadata: the same frame gives the same bytes on every build.
plain=(-strip -define png:exclude-chunks=date,time)
for s in "${SIZES[@]}"; do
    mkdir -p "$outdir/hicolor/${s}x${s}/apps"
    convert "$work/square.png" -sample "${s}x${s}!" "${plain[@]}" "$work/$s.png"
    mv "$work/$s.png" "$outdir/hicolor/${s}x${s}/apps/$APP_ID.png"
done
ico=()
for s in "${ICO_SIZES[@]}"; do ico+=("$outdir/hicolor/${s}x${s}/apps/$APP_ID.png"); done
convert "${ico[@]}" "$work/bbstro.ico"
mv "$work/bbstro.ico" "$outdir/bbstro.ico"
