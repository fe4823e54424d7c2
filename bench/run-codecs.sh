#!/usr/bin/env bash
# Decoding and encoding a 24-megapixel JPEG and PNG: ravlo-cli beside ImageMagick, libvips and
# the libraries' own floor (djpeg, a plain libpng read). Usage: bench/run-codecs.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
source "$(dirname "$0")/common.sh"
floor="$build/bench/png_floor"

echo "Making a 6000x4000 test photo in $work ..."
"$here/make-photo.sh" "$work/big.ppm"
cjpeg -quality 90 "$work/big.ppm" >"$work/big.jpg"
convert "$work/big.ppm" -quality 60 "$work/big.png"
ls -l "$work"/big.*


echo
echo "JPEG decode (24 MP)"
t "ravlo-cli info" "$cli info $work/big.jpg" \
  "djpeg (library floor)" "djpeg -outfile /dev/null $work/big.jpg" \
  "ImageMagick" "convert $work/big.jpg null:" \
  "libvips" "vips avg $work/big.jpg"

echo
echo "PNG decode (24 MP)"
t "ravlo-cli info" "$cli info $work/big.png" \
  "libpng read (library floor)" "$floor $work/big.png" \
  "ImageMagick" "convert $work/big.png null:" \
  "libvips" "vips avg $work/big.png"

echo
echo "JPEG encode, quality 90, from PPM (24 MP)"
t "ravlo-cli convert" "$cli convert $work/big.ppm $work/r.jpg --quality 90" \
  "cjpeg (library floor)" "cjpeg -quality 90 -outfile $work/c.jpg $work/big.ppm" \
  "ImageMagick" "convert $work/big.ppm -quality 90 $work/m.jpg" \
  "libvips" "vips copy $work/big.ppm $work/v.jpg[Q=90]"

echo
echo "PNG encode from PPM (24 MP)"
t "ravlo-cli convert" "$cli convert $work/big.ppm $work/r.png" \
  "ImageMagick" "convert $work/big.ppm $work/m.png" \
  "libvips" "vips copy $work/big.ppm $work/v.png"
ls -l "$work"/r.png "$work"/m.png "$work"/v.png "$work"/r.jpg "$work"/c.jpg "$work"/m.jpg "$work"/v.jpg 2>/dev/null

echo
echo "JPEG to PNG through ravlo-cli convert vs the others (24 MP)"
t "ravlo-cli convert" "$cli convert $work/big.jpg $work/r2.png" \
  "ImageMagick" "convert $work/big.jpg $work/m2.png" \
  "libvips" "vips copy $work/big.jpg $work/v2.png"
