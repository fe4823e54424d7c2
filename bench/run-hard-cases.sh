#!/usr/bin/env bash
# The cases users meet beyond the 24-megapixel photo: a 100-megapixel picture (decode, encode and
# an operation) and damaged 24-megapixel files (cut in the middle: the readers show what they
# hold). ravlo-cli beside ImageMagick and libvips. Usage: bench/run-hard-cases.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-3}
source "$(dirname "$0")/common.sh"
# ImageMagick's stock resource policy refuses 100-megapixel pictures.
roomy_imagemagick

echo "Making a 12500x8000 picture and damaged 6000x4000 files in $work ..."
"$here/make-photo.sh" "$work/photo.ppm"
convert "$work/photo.ppm" -resize 12500x8000! -depth 8 "$work/huge.ppm"
cjpeg -quality 90 "$work/huge.ppm" >"$work/huge.jpg"
cjpeg -quality 90 "$work/photo.ppm" >"$work/photo.jpg"
convert "$work/photo.ppm" -quality 60 "$work/photo.png"
# Cut in the middle: the first half of the bytes.
for f in photo.jpg photo.png; do head -c $(($(stat -c %s "$work/$f") / 2)) "$work/$f" >"$work/cut-$f"; done
ls -l "$work"/huge.* "$work"/cut-*

echo
echo "JPEG decode (100 MP)"
t "ravlo-cli info" "$cli info $work/huge.jpg" \
  "ImageMagick" "convert $work/huge.jpg null:" \
  "libvips" "vips avg $work/huge.jpg"

echo
echo "JPEG encode, quality 90, from PPM (100 MP)"
t "ravlo-cli convert" "$cli convert $work/huge.ppm $work/r.jpg --quality 90" \
  "ImageMagick" "convert $work/huge.ppm -quality 90 $work/m.jpg" \
  "libvips" "vips copy $work/huge.ppm $work/v.jpg[Q=90]"

echo
echo "Resample to 50%, bicubic, PPM in and out (100 MP)"
t "ravlo-cli run" "$cli run $work/huge.ppm $work/r.ppm resample=6250,4000,3" \
  "ImageMagick" "convert $work/huge.ppm -filter Catrom -resize 50% $work/m.ppm" \
  "libvips" "vips resize $work/huge.ppm $work/v.ppm 0.5 --kernel cubic"

# The damaged files: each reader's exit status is ignored (some call a cut file an error), the
# time is what it takes to show or refuse it.
echo
echo "JPEG cut in the middle (24 MP)"
t "ravlo-cli info" "$cli info $work/cut-photo.jpg; true" \
  "ImageMagick" "convert $work/cut-photo.jpg null:; true" \
  "libvips" "vips avg $work/cut-photo.jpg; true"

echo
echo "PNG cut in the middle (24 MP)"
t "ravlo-cli info" "$cli info $work/cut-photo.png; true" \
  "ImageMagick" "convert $work/cut-photo.png null:; true" \
  "libvips" "vips avg $work/cut-photo.png; true"
