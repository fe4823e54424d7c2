# Shared start of the benchmark scripts: sourced after `build` and `runs` are set. Gives `here`,
# `cli`, a scratch folder `work` removed on exit, `t`, which times labelled commands, and
# `roomy_imagemagick`.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cli="$build/ravlo-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
t() { python3 "$here/timeit.py" "$runs" "$@"; }
# Gives ImageMagick room for big pictures in this run (its stock resource policy refuses them).
roomy_imagemagick() {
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
}
