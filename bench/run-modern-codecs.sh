#!/usr/bin/env bash
# Decoding and encoding a 24-megapixel photo in JPEG 2000 and WebP: ravlo-cli beside ImageMagick
# and libvips. Usage: bench/run-modern-codecs.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-3}
source "$(dirname "$0")/common.sh"

echo "Making a 6000x4000 test photo in $work ..."
"$here/make-photo.sh" "$work/big.ppm"
opj_compress -i "$work/big.ppm" -o "$work/big.jp2" -r 20 >/dev/null
cwebp -quiet -q 80 "$work/big.ppm" -o "$work/big.webp" 2>/dev/null || convert "$work/big.ppm" -quality 80 "$work/big.webp"
ls -l "$work"/big.*


echo
echo "JPEG 2000 decode (24 MP)"
t "ravlo-cli info" "$cli info $work/big.jp2" \
  "ImageMagick" "convert $work/big.jp2 null:" \
  "libvips" "vips avg $work/big.jp2"

echo
echo "JPEG 2000 encode, 20:1, from PPM (24 MP)"
t "ravlo-cli convert" "$cli convert $work/big.ppm $work/r.jp2 --quality 5" \
  "ImageMagick" "convert $work/big.ppm -define jp2:rate=0.05 $work/m.jp2" \
  "libvips" "vips copy $work/big.ppm $work/v.jp2[Q=45]"

echo
echo "WebP decode (24 MP)"
t "ravlo-cli info" "$cli info $work/big.webp" \
  "ImageMagick" "convert $work/big.webp null:" \
  "libvips" "vips avg $work/big.webp"

echo
echo "WebP encode, quality 80, from PPM (24 MP)"
t "ravlo-cli convert" "$cli convert $work/big.ppm $work/r.webp --quality 80" \
  "ImageMagick" "convert $work/big.ppm -quality 80 $work/m.webp" \
  "libvips" "vips copy $work/big.ppm $work/v.webp[Q=80]"
ls -l "$work"/r.* "$work"/m.* "$work"/v.* 2>/dev/null
