# Shared start of the benchmark scripts: sourced after `build` and `runs` are set. Gives `here`,
# `cli`, a scratch folder `work` removed on exit, and `t`, which times labelled commands.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cli="$build/ravlo-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
t() { python3 "$here/timeit.py" "$runs" "$@"; }
