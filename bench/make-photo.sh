#!/usr/bin/env bash
# Writes OUT.ppm, a 6000x4000 photo-like picture (the sample image with detail and noise), so
# that the codec benchmarks see something like a camera picture. Usage: bench/make-photo.sh OUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
convert "$here/../resources/sample.png" -resize 6000x4000! \
  \( -size 6000x4000 xc:gray50 +noise Gaussian -colorspace gray \) -compose overlay -composite \
  -depth 8 "$1"
