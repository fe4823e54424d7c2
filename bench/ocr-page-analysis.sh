#!/usr/bin/env bash
# Page analysis speed of ravlo-ocr: an A4 page at 300 dpi (2480 x 3508) with 40 lines of
# rendered text, run through the whole page pipeline (read, threshold, boxes, rotation,
# lines, pitch, spaces, output). Reports the best wall time of a few runs, the peak memory
# and its ratio to the page size.
# Usage: bench/ocr-page-analysis.sh [build-dir]   (default: build; a Release build is meant)
set -euo pipefail

build=${1:-build}
ocr=$build/ravlo-ocr
[ -x "$ocr" ] || { echo "no $ocr: build the ravlo-ocr target first" >&2; exit 1; }
command -v convert >/dev/null || { echo "ImageMagick convert is needed" >&2; exit 1; }
font=/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

words=(the quick brown fox jumps over lazy dog page analysis measures lines of text rendered
       at three hundred dots per inch with several words each and some punctuation marks)
text=""
RANDOM=4
for ((line = 0; line < 40; line++)); do
  row=""
  for ((w = 0; w < 9; w++)); do row+="${words[RANDOM % ${#words[@]}]} "; done
  text+="${row% }"$'\n'
done
convert -size 2480x3508 xc:white -font "$font" -pointsize 40 -interline-spacing 25 -fill black \
  -annotate +150+200 "${text%$'\n'}" -depth 8 "$work/a4.pgm"
page_bytes=$(( 2480 * 3508 ))

best=""
for run in 1 2 3 4 5; do
  /usr/bin/time -f "%e %M" -o "$work/time" "$ocr" -f XML -o "$work/out.xml" "$work/a4.pgm"
  read -r seconds kbytes < "$work/time"
  if [ -z "$best" ] || awk "BEGIN{exit !($seconds < $best)}"; then best=$seconds; fi
  peak=$kbytes
done
lines=$(grep -c "<line " "$work/out.xml")
echo "page: 2480x3508 grey, 40 text lines; lines found: $lines"
echo "page analysis (best of 5): ${best} s"
awk -v kb="$peak" -v pb="$page_bytes" \
  'BEGIN{printf "peak memory: %.1f MiB = %.2f x the page (%.1f MiB)\n", kb/1024, kb*1024/pb, pb/1048576}'
