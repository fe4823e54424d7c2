#!/usr/bin/env bash
# Barcode bench: makes the test pages (into BUILD_DIR/barcode-bench, made again each run), then
# prints the decode rates of ravlo-ocr and of zbarimg / dmtxread side by side.
# Usage: bench/barcode/run.sh [BUILD_DIR] [--misses]   (default: build; a Release build is meant)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
[ $# -gt 0 ] && shift
[ -x "$build/ravlo-ocr" ] || { echo "no $build/ravlo-ocr: build the ravlo-ocr target first" >&2; exit 1; }
for tool in zint barcode gs dmtxwrite dmtxread zbarimg convert; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

pages=$build/barcode-bench
rm -rf "$pages"
python3 "$here/make_pages.py" "$pages"
python3 "$here/score.py" "$build" "$pages" "$@"
