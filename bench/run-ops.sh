#!/usr/bin/env bash
# Image operations on a 24-megapixel RGB image: ravlo-cli run beside ImageMagick and libvips.
# Every command reads and writes PPM, so the "copy" row shows what the file work costs alone.
# Usage: bench/run-ops.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
cli="$build/ravlo-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
in="$work/big.ppm"
# ImageMagick's stock resource policy refuses the 200% result; give it room for this run.
mkdir -p "$work/im"
cat >"$work/im/policy.xml" <<'POLICY'
<policymap>
  <policy domain="resource" name="memory" value="8GiB"/>
  <policy domain="resource" name="map" value="16GiB"/>
  <policy domain="resource" name="disk" value="32GiB"/>
  <policy domain="resource" name="area" value="2GP"/>
  <policy domain="resource" name="width" value="64KP"/>
  <policy domain="resource" name="height" value="64KP"/>
</policymap>
POLICY
export MAGICK_CONFIGURE_PATH="$work/im"

echo "Making a 6000x4000 test photo in $work ..."
convert "$here/../resources/sample.png" -resize 6000x4000! \
  \( -size 6000x4000 xc:gray50 +noise Gaussian -colorspace gray \) -compose overlay -composite -depth 8 "$in"

t() { python3 "$here/timeit.py" "$runs" "$@"; }
row() {  # title, ravlo ops, ImageMagick options, vips command (with IN and OUT) or "-"
  echo
  echo "$1"
  local args=("ravlo-cli run" "$cli run $in $work/r.ppm $2" "ImageMagick" "convert $in $3 $work/m.ppm")
  if [ "$4" != "-" ]; then args+=("libvips" "${4//IN/$in}"); fi
  args=("${args[@]//OUT/$work/v.ppm}")
  t "${args[@]}"
}

row "copy (read and write only)" "" "" "vips copy IN OUT"
row "rotate 12.345 degrees, bilinear" "rotate=12.345,1,2,1" "-interpolate bilinear -distort SRT 12.345" \
  "vips rotate IN OUT --interpolate bilinear -- -12.345"  # vips turns clockwise
row "resample to 50%, bicubic" "resample=3000,2000,3" "-filter Catrom -resize 50%" \
  "vips resize IN OUT 0.5 --kernel cubic"
row "resample to 200%, bicubic" "resample=12000,8000,3" "-filter Catrom -resize 200%" \
  "vips resize IN OUT 2 --kernel cubic"
row "grey scale" "grayscale" "-colorspace gray" "vips colourspace IN OUT b-w"
row "negative" "negative" "-negate" "vips invert IN OUT"
row "gamma 1.23" "gamma=1.23" "-gamma 1.23" "vips gamma IN OUT --exponent 1.23"
row "equalize" "equalize" "-equalize" "vips hist_equal IN OUT"
row "Floyd-Steinberg dither to 1 bit" "dither=0" "-colorspace gray -dither FloydSteinberg -monochrome" "-"

echo
echo "decrease to 8 bits with an optimized palette (all write an 8-bit PNG)"
t "ravlo-cli run" "$cli run $in $work/r.png decrease-bpp=8,1" \
  "ImageMagick" "convert $in -colors 256 PNG8:$work/m.png" \
  "libvips" "vips copy $in $work/v.png[palette]"
