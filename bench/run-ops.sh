#!/usr/bin/env bash
# Image operations on a 24-megapixel RGB image: ravlo-cli run beside ImageMagick and libvips.
# Every command reads and writes PPM, so the "copy" row shows what the file work costs alone.
# Usage: bench/run-ops.sh BUILD_DIR [RUNS]; ROWS=REGEX limits the rows (the copy row always runs).
set -euo pipefail
build=${1:-build}
runs=${2:-3}
source "$(dirname "$0")/common.sh"
in="$work/big.ppm"
# ImageMagick's stock resource policy refuses the 200% result.
roomy_imagemagick

echo "Making a 6000x4000 test photo in $work ..."
convert "$here/../resources/sample.png" -resize 6000x4000! \
  \( -size 6000x4000 xc:gray50 +noise Gaussian -colorspace gray \) -compose overlay -composite -depth 8 "$in"

export TIMEIT_LOG="$work/times.tsv"
row() {  # title, ravlo ops, ImageMagick options, vips command (with IN and OUT) or "-"
  if [ -n "${ROWS:-}" ] && [ "$2" != "" ] && ! [[ "$1" =~ $ROWS ]]; then return; fi
  echo
  echo "$1"
  local args=("ravlo-cli run" "$cli run $in $work/r.ppm $2" "ImageMagick" "convert $in $3 $work/m.ppm")
  if [ "$4" != "-" ]; then args+=("libvips" "${4//IN/$in}"); fi
  args=("${args[@]//OUT/$work/v.ppm}")
  TIMEIT_ROW="$1" t "${args[@]}"
}
whole_row() {  # title, ravlo command, ImageMagick command, vips command: rows the ops cannot say
  if [ -n "${ROWS:-}" ] && ! [[ "$1" =~ $ROWS ]]; then return; fi
  echo
  echo "$1"
  TIMEIT_ROW="$1" t "ravlo-cli run" "$2" "ImageMagick" "$3" "libvips" "$4"
}
# 3 x 3 box kernel for libvips
printf '3 3 9 0\n1 1 1\n1 1 1\n1 1 1\n' >"$work/box.mat"

row "copy (read and write only)" "" "" "vips copy IN OUT"
# ravlo's save waits until the new file is on the disk before it replaces the old one; the others
# return with the file still in the cache. The same copy with theirs synced shows that share.
whole_row "copy, others synced to disk" "$cli run $in $work/r.ppm" \
  "convert $in $work/m.ppm && sync $work/m.ppm" "vips copy $in $work/v.ppm && sync $work/v.ppm"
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
row "Gaussian blur, sigma 1" "gaussian=1" "-gaussian-blur 0x1" "vips gaussblur IN OUT 1"
row "3x3 convolution (box blur)" "convolve=0,9,0,1,1,1,1,1,1,1,1,1" "-define convolve:scale=1/9 -convolve 1,1,1,1,1,1,1,1,1" \
  "vips conv IN OUT $work/box.mat --precision integer"
row "median 3x3" "median=3" "-statistic Median 3x3" "vips rank IN OUT 3 3 4"
row "unsharp mask, radius 5, amount 0.5" "unsharp=5,0.5,0" "-unsharp 0x5+0.5+0" "vips sharpen IN OUT --sigma 5"
# The forward transform of the lightness: ravlo writes imaginary and real parts as two grey
# PPMs, ImageMagick magnitude and phase, libvips one complex image in its own format.
row "FFT forward" "fft" "-colorspace gray -fft" "sh -c 'vips colourspace IN $work/g.v b-w && vips fwfft $work/g.v $work/f.v'"

# All three write an 8-bit PNG with an optimized palette.
whole_row "decrease to 8 bits (PNG out)" "$cli run $in $work/r.png decrease-bpp=8,1" \
  "convert $in -colors 256 PNG8:$work/m.png" "vips copy $in $work/v.png[palette]"

# Summary: wall times, each tool's net operation cost (the row minus the same tool's copy) and
# ravlo's ratios to libvips.
echo
python3 - "$TIMEIT_LOG" <<'PY'
import sys
rows, peaks, order = {}, {}, []
for line in open(sys.argv[1]):
    row, name, ms, peak = line.rstrip("\n").split("\t")
    if row not in rows:
        rows[row] = {}
        order.append(row)
    rows[row][name] = float(ms)
    if name == "ravlo-cli run":
        peaks[row] = int(peak)
copy = rows.get("copy (read and write only)", {})
print(f"{'operation':<38}{'ravlo':>9}{'IM':>9}{'vips':>9}{'wall r/v':>10}{'net ravlo':>11}{'net vips':>10}{'net r/v':>9}{'r/IM':>7}{'ravlo MB':>10}")
for row in order:
    t = rows[row]
    r, m, v = t.get("ravlo-cli run"), t.get("ImageMagick"), t.get("libvips")
    fmt = lambda x: f"{x:9.0f}" if x is not None else f"{'-':>9}"
    line = f"{row[:37]:<38}{fmt(r)}{fmt(m)}{fmt(v)}"
    if r and v:
        nr, nv = r - copy.get("ravlo-cli run", 0), v - copy.get("libvips", 0)
        line += f"{r / v:10.2f}{nr:11.0f}{nv:10.0f}" + (f"{nr / nv:9.2f}" if nv > 0 else f"{'-':>9}")
    else:
        line += f"{'-':>10}{'-':>11}{'-':>10}{'-':>9}"
    line += f"{r / m:7.2f}" if r and m else f"{'-':>7}"
    line += f"{peaks[row]:10d}" if row in peaks else f"{'-':>10}"
    print(line)
PY
