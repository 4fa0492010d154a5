#!/usr/bin/env bash
# The engine on an archive of 100,000 small deflated entries, beside the
# outside tools in the same run: list, add one file, delete two entries,
# test, and adding 2,000 small files to a new archive. Each row prints both
# medians, their ratio and both peak memories (max resident set), then the
# goal it is held to. Prints figures; not a test.
#   bench/scale-100k.sh [ENTRIES] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
entries=${1:-100000}
runs=${2:-7}
scripts/ensure-packages.sh bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMANTOLE_TESTS=OFF >/dev/null
cmake --build build-bench --target mantole-cli ziplib unzlib >/dev/null
cli=$PWD/build-bench/bin/mantole-cli
work=$(mktemp -d "${TMPDIR:-/tmp}/mantole-scale-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - "$entries" <<'PY'
import os, sys, zipfile
count = int(sys.argv[1])
with zipfile.ZipFile("big.zip", "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(count):
        z.writestr(zipfile.ZipInfo("folder%03d/file-%06d.txt" % (i % 500, i), (2024, 5, 1, 12, 0, 0)),
                   b"entry %d\n" % i)
os.makedirs("small", exist_ok=True)
for i in range(2000):
    with open("small/f%04d.txt" % i, "wb") as f:
        f.write(b"a small file of text, number %d\n" % i * (1 + i % 40))
with open("extra.txt", "wb") as f:
    f.write(b"one more file\n" * 100)
PY
directory_kib=$(python3 -c "
import struct, sys
data = open('big.zip', 'rb').read()
end = data.rfind(b'PK\x05\x06')
print(struct.unpack('<I', data[end + 12:end + 16])[0] // 1024)")
echo "big.zip: $entries entries, $(($(stat -c %s big.zip) / 1024)) KiB, central directory $directory_kib KiB"

# median_seconds PREPARE COMMAND: the median wall time of RUNS runs.
median_seconds() {
    hyperfine --style none --warmup 1 --runs "$runs" --prepare "$1" --export-json times.json "$2" >/dev/null
    python3 -c "import json; print(json.load(open('times.json'))['results'][0]['median'])"
}
# peak_kib PREPARE COMMAND: the command's max resident set, in KiB.
peak_kib() {
    sh -c "$1" >/dev/null 2>&1
    /usr/bin/time -f %M -o peak.txt sh -c "exec $2" >/dev/null 2>&1 || true
    tail -1 peak.txt
}
# row NAME GOAL PREPARE OURS THEIRS
row() {
    local ours_s theirs_s ours_k theirs_k
    ours_s=$(median_seconds "$3" "$4")
    theirs_s=$(median_seconds "$3" "$5")
    ours_k=$(peak_kib "$3" "$4")
    theirs_k=$(peak_kib "$3" "$5")
    python3 - "$1" "$2" "$ours_s" "$theirs_s" "$ours_k" "$theirs_k" <<'PY'
import sys
name, goal, ours, theirs, ours_k, theirs_k = sys.argv[1:]
ours, theirs = float(ours), float(theirs)
print(f"| {name} | {ours:.3f} s | {theirs:.3f} s | {ours / theirs:.2f}x | {int(ours_k) / 1024:.1f} MB "
      f"| {int(theirs_k) / 1024:.1f} MB | {goal} |")
PY
}

echo
echo "| work | mantole-cli | outside tool | ratio | mantole peak | tool peak | goal |"
echo "|---|---:|---:|---:|---:|---:|---|"
row "list / unzip -l" "<= 0.5x; peak <= 2x unzip's + $(awk "BEGIN { printf \"%.1f\", $directory_kib / 1024 }") MB" "true" \
    "$cli list big.zip" "unzip -l big.zip"
row "add one file / zip" "<= 1.0x; peak <= zip's" "cp big.zip a.zip" \
    "$cli add a.zip extra.txt" "zip -q a.zip extra.txt"
row "delete two entries / zip -d" "<= 1.0x; peak <= zip's" "cp big.zip a.zip" \
    "$cli delete a.zip folder007/file-000007.txt folder123/file-000123.txt" \
    "zip -q -d a.zip folder007/file-000007.txt folder123/file-000123.txt"
row "test / 7z t" "<= 0.5x" "true" "$cli test big.zip" "7z t big.zip"
row "add 2,000 small files to a new archive / zip -6" "<= 1.0x" "rm -f n.zip" \
    "$cli add n.zip small --recurse --paths --level 6" "zip -q -6 -r n.zip small"
echo
echo "(bench/wizard-startup.sh times the wizard started with an archive.)"
