#!/usr/bin/env bash
# For every file of the real-world collection: does ravlo-cli show it (with or without a
# warning), and do ImageMagick and libvips? Prints one line per extension with the counts and
# then the files that another reader shows and Ravlo refuses.
# Usage: bench/real-files-table.sh BUILD_DIR [FOLDER]
set -uo pipefail
build=${1:-build}
root=${2:-$(cd "$(dirname "$0")/.." && pwd)/../shared/testdata/real-files}
cli="$build/ravlo-cli"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
declare -A rl rw rr ml mr vl vr
missing=()
while IFS= read -r -d '' f; do
  name=${f#"$root"/}
  ext=${name##*.}; [ "$ext" = "$name" ] && ext="(none)"; ext=${ext,,}
  err=$(timeout 30 "$cli" info "$f" 2>&1 >/dev/null); status=$?
  if [ $status -ne 0 ]; then rr[$ext]=$(( ${rr[$ext]:-0} + 1 )); ravlo=0
  elif [ -n "$err" ]; then rw[$ext]=$(( ${rw[$ext]:-0} + 1 )); ravlo=1
  else rl[$ext]=$(( ${rl[$ext]:-0} + 1 )); ravlo=1; fi
  rm -f "$out/m.png" "$out/v.png"
  timeout 30 convert "$f[0]" "$out/m.png" >/dev/null 2>&1
  if [ -s "$out/m.png" ]; then ml[$ext]=$(( ${ml[$ext]:-0} + 1 )); im=1; else mr[$ext]=$(( ${mr[$ext]:-0} + 1 )); im=0; fi
  timeout 30 vips copy "$f" "$out/v.png" >/dev/null 2>&1
  if [ -s "$out/v.png" ]; then vl[$ext]=$(( ${vl[$ext]:-0} + 1 )); vi=1; else vr[$ext]=$(( ${vr[$ext]:-0} + 1 )); vi=0; fi
  if [ $ravlo -eq 0 ] && { [ $im -eq 1 ] || [ $vi -eq 1 ]; }; then missing+=("$name (ImageMagick $im, libvips $vi)"); fi
done < <(find "$root" -type f ! -name README.md -print0 | sort -z)
printf "%-8s | %-26s | %-17s | %-17s\n" ext "Ravlo loaded/warned/refused" "ImageMagick shown/refused" "libvips shown/refused"
for ext in $(printf "%s\n" "${!rl[@]}" "${!rw[@]}" "${!rr[@]}" | sort -u); do
  printf "%-8s | %8d %8d %8d | %8d %8d | %8d %8d\n" "$ext" "${rl[$ext]:-0}" "${rw[$ext]:-0}" "${rr[$ext]:-0}" \
    "${ml[$ext]:-0}" "${mr[$ext]:-0}" "${vl[$ext]:-0}" "${vr[$ext]:-0}"
done
echo "Shown by another reader, refused by Ravlo:"
for line in "${missing[@]}"; do echo "  $line"; done
