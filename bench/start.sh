#!/usr/bin/env bash
# The main window's first paint (every window created, the list shown and
# painted) on a 1,000,000-film catalogue beside the same on an empty one:
# the median of 7 runs each, and their ratio.
# Usage: bench/start.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
full=$(kvn_bench_catalogue 1000000)
empty=$(mktemp -d)
trap 'rm -rf "$empty"' EXIT
"$build/app/korvane" --dir "$empty" init >/dev/null

first_paint() {
  KVN_BENCH_DIR=$1 "$build/bench/gui_bench" | awk '/total to first paint/ {print $5}'
}
# A run of each first: the title keys built once, the files in the page cache.
first_paint "$full" >/dev/null
first_paint "$empty" >/dev/null
runs_full=() runs_empty=()
for _ in 1 2 3 4 5 6 7; do
  runs_full+=("$(first_paint "$full")")
  runs_empty+=("$(first_paint "$empty")")
done
python3 - "${runs_full[*]}" "${runs_empty[*]}" <<'PY'
import statistics, sys
full = [float(x) for x in sys.argv[1].split()]
empty = [float(x) for x in sys.argv[2].split()]
f, e = statistics.median(full), statistics.median(empty)
print(f"first paint, 1,000,000 films: {f:.3f} s (runs {min(full):.3f}-{max(full):.3f})")
print(f"first paint, empty catalogue: {e:.3f} s (runs {min(empty):.3f}-{max(empty):.3f})")
print(f"ratio: {f / e:.2f}x")
PY
