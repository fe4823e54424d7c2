#!/usr/bin/env bash
# OCR accuracy bench: renders the test pages once (cached in BUILD_DIR/ocr-bench/pages), then
# scores ravlo-ocr and tesseract side by side. Further arguments go to score.py
# (--no-tesseract, --only NAME_PART, --pages, --chars).
# Usage: bench/ocr/run.sh [BUILD_DIR] [score options]   (default: build; a Release build is meant)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
[ $# -gt 0 ] && shift
ocr=$build/ravlo-ocr
[ -x "$ocr" ] || { echo "no $ocr: build the ravlo-ocr target first" >&2; exit 1; }
command -v convert >/dev/null || { echo "ImageMagick convert is needed" >&2; exit 1; }
command -v tesseract >/dev/null || echo "tesseract is missing: run with --no-tesseract" >&2

work=$build/ocr-bench
python3 "$here/make_pages.py" "$work/pages"
python3 "$here/score.py" "$work/pages" "$ocr" "$work/out" "$@"
