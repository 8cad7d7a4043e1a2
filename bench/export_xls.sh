#!/usr/bin/env bash
# `korvane export xls` of a 65,535-film catalogue (a full worksheet with its
# caption row) beside `korvane export csv` of the same catalogue and beside
# libxlsxwriter in its constant-memory mode writing the same films
# (bench/xlsx_anchor.cpp), in the same run; then the ratio of the XLS export to
# libxlsxwriter and the peak memory of each export.
# Usage: bench/export_xls.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$root/scripts/lib.sh"
kvn_install_packages hyperfine libxlsxwriter-dev
if [ ! -x "$build/bench/xlsx_anchor" ]; then
  cmake "$build" >/dev/null
  cmake --build "$build" --target xlsx_anchor >/dev/null
fi
dir=$(kvn_bench_catalogue 65535)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
hyperfine -w 1 -r 10 --export-json "$out/times.json" \
  -n "korvane export xls" "$build/app/korvane --dir $dir export xls -o $out/v.xls" \
  -n "korvane export csv" "$build/app/korvane --dir $dir export csv -o $out/v.csv" \
  -n "libxlsxwriter" "$build/bench/xlsx_anchor $dir/video.DB $out/v.xlsx"
python3 - "$out/times.json" <<'PY'
import json, sys
means = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
xls, anchor = means["korvane export xls"], means["libxlsxwriter"]
print(f"XLS export {xls * 1000:.0f} ms, libxlsxwriter {anchor * 1000:.0f} ms: ratio {xls / anchor:.2f}x")
PY
for type in xls csv; do
  /usr/bin/time -f "korvane export $type: %e s, peak RSS %M kB" \
    "$build/app/korvane" --dir "$dir" export $type -o "$out/v.$type" >/dev/null
done
ls -l "$out"
