#!/usr/bin/env bash
# Decoding and encoding a 24-megapixel photo in JPEG 2000, WebP, AVIF and JPEG XL: ravlo-cli beside
# ImageMagick (libjxl's own cjxl and djxl stand in for it on JPEG XL, which it does not read) and
# libvips. Usage: bench/run-modern-codecs.sh BUILD_DIR [RUNS]; ROWS=REGEX limits the rows.
set -euo pipefail
build=${1:-build}
runs=${2:-3}
source "$(dirname "$0")/common.sh"

echo "Making a 6000x4000 test photo in $work ..."
"$here/make-photo.sh" "$work/big.ppm"
opj_compress -i "$work/big.ppm" -o "$work/big.jp2" -r 20 >/dev/null
cwebp -quiet -q 80 "$work/big.ppm" -o "$work/big.webp" 2>/dev/null || convert "$work/big.ppm" -quality 80 "$work/big.webp"
vips copy "$work/big.ppm" "$work/big.avif[Q=50,compression=av1]"
vips copy "$work/big.ppm" "$work/big.jxl[Q=80]"
convert "$work/big.ppm" "$work/big.png"  # cjxl reads PNG, not PPM
ls -l "$work"/big.*
row() { [ -z "${ROWS:-}" ] || [[ "$1" =~ $ROWS ]]; }


row "JPEG 2000 decode" && { echo; echo "JPEG 2000 decode (24 MP)"
t "ravlo-cli info" "$cli info $work/big.jp2" \
  "ImageMagick" "convert $work/big.jp2 null:" \
  "libvips" "vips avg $work/big.jp2"; }

# The same size class for all three: ImageMagick takes the ratio as jp2:rate; libvips's Q is a
# target PSNR (dB), and 31 gives the file closest to 20:1 on this photo (30: 3.0 MB, 31: 3.8 MB).
row "JPEG 2000 encode" && { echo; echo "JPEG 2000 encode, 20:1, from PPM (24 MP)"
t "ravlo-cli convert" "$cli convert $work/big.ppm $work/r.jp2 --quality 5" \
  "ImageMagick" "convert $work/big.ppm -define jp2:rate=20 $work/m.jp2" \
  "libvips" "vips copy $work/big.ppm $work/v.jp2[Q=31]"; }

row "WebP decode" && { echo; echo "WebP decode (24 MP)"
t "ravlo-cli info" "$cli info $work/big.webp" \
  "ImageMagick" "convert $work/big.webp null:" \
  "libvips" "vips avg $work/big.webp"; }

row "WebP encode" && { echo; echo "WebP encode, quality 80, from PPM (24 MP)"
t "ravlo-cli convert" "$cli convert $work/big.ppm $work/r.webp --quality 80" \
  "ImageMagick" "convert $work/big.ppm -quality 80 $work/m.webp" \
  "libvips" "vips copy $work/big.ppm $work/v.webp[Q=80]"; }

row "AVIF decode" && { echo; echo "AVIF decode (24 MP)"
t "ravlo-cli info" "$cli info $work/big.avif" \
  "ImageMagick" "convert $work/big.avif null:" \
  "libvips" "vips avg $work/big.avif"; }

row "AVIF encode" && { echo; echo "AVIF encode, quality 50, from PPM (24 MP)"
t "ravlo-cli convert" "$cli convert $work/big.ppm $work/r.avif --quality 50" \
  "ImageMagick" "convert $work/big.ppm -quality 50 $work/m.avif" \
  "libvips" "vips copy $work/big.ppm $work/v.avif[Q=50,compression=av1]"; }

row "JPEG XL decode" && { echo; echo "JPEG XL decode (24 MP)"
t "ravlo-cli info" "$cli info $work/big.jxl" \
  "djxl" "djxl $work/big.jxl $work/d.ppm" \
  "libvips" "vips avg $work/big.jxl"; }

row "JPEG XL encode" && { echo; echo "JPEG XL encode, quality 80, from PPM (24 MP; cjxl from PNG)"
t "ravlo-cli convert" "$cli convert $work/big.ppm $work/r.jxl --quality 80" \
  "cjxl" "cjxl -q 80 $work/big.png $work/c.jxl" \
  "libvips" "vips copy $work/big.ppm $work/v.jxl[Q=80]"; }
ls -l "$work"/r.* "$work"/m.* "$work"/v.* 2>/dev/null
