#!/usr/bin/env bash
# Tests a 100,000-entry archive with the wizard's Test button (its progress
# box included, offscreen) and with `mantole-cli test`, in a Release build,
# and prints both times and their ratio. Goal: the wizard within 2x of the
# command line.
#   bench/wizard-test-100k.sh [ENTRIES] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
entries=${1:-100000}
runs=${2:-3}
scripts/ensure-packages.sh bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMANTOLE_TESTS=OFF -DMANTOLE_BENCH=ON >/dev/null
cmake --build build-bench --target bench_wizard_test mantole-cli | tail -3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
archive="$work/entries-$entries.zip"
python3 - "$archive" "$entries" <<'PY'
import sys, zipfile
path, count = sys.argv[1], int(sys.argv[2])
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(count):
        z.writestr(zipfile.ZipInfo("folder%03d/file-%06d.txt" % (i % 500, i), (2024, 5, 1, 12, 0, 0)), b"entry %d\n" % i)
PY
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
wizard=$(for _ in $(seq "$runs"); do
    QT_QPA_PLATFORM=offscreen build-bench/bin/bench_wizard_test build-bench/bin "$archive" 2>/dev/null | awk '/wizard Test/ { print $3 }'
done | median)
cli=$(for _ in $(seq "$runs"); do
    start=$(date +%s%N); build-bench/bin/mantole-cli test "$archive" >/dev/null; end=$(date +%s%N)
    echo $(( (end - start) / 1000000 ))
done | median)
echo "entries $entries, medians of $runs runs"
printf '%-28s %8s ms\n' "wizard Test" "$wizard" "mantole-cli test" "$cli"
awk -v w="$wizard" -v c="$cli" 'BEGIN { printf "ratio wizard / cli: %.2f (goal <= 2.00)\n", w / c }'
