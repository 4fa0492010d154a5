#!/usr/bin/env bash
# Adds files at the 4 GiB edge with mantole-cli add and has Info-ZIP unzip -t,
# mantole-cli test and a walk of the local headers (Python) judge each
# archive; every size past 32 bits must sit in a Zip64 field, local header
# included. Needs about 9 GB of free space; too big and slow for CTest.
#   1. 4,293,918,718 incompressible bytes at --level 1: deflate makes them
#      1.3 MB larger, past 4 GiB, so the local header must reserve the field.
#   2. A file 100 bytes short of 4 GiB, stored, that grows by 200 bytes once
#      the add has it open: the entry is written again with the field.
#   bench/zip64-threshold.sh [BUILD_DIR]   (default: a Release build in build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ge 1 ]; then
    build=$(cd "$1" && pwd)
else
    cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMANTOLE_TESTS=OFF >/dev/null
    cmake --build build-bench --target mantole-cli >/dev/null
    build=$PWD/build-bench
fi
cli=$build/bin/mantole-cli
work=$(mktemp -d "${TMPDIR:-/var/tmp}/mantole-zip64-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

# Each entry's local header against its central record: name, sizes with
# the local Zip64 field applied, and whether the field is there.
local_headers() {
    python3 - "$1" <<'EOF'
import struct, sys, zipfile
archive = sys.argv[1]
bad = 0
with zipfile.ZipFile(archive) as z, open(archive, "rb") as f:
    for info in z.infolist():
        f.seek(info.header_offset)
        (sig, _, flags, _, _, _, _, csize, usize, nlen, xlen) = struct.unpack("<IHHHHHIIIHH", f.read(30))
        name = f.read(nlen)
        extra = f.read(xlen)
        zip64 = None
        at = 0
        while at + 4 <= len(extra):
            kind, length = struct.unpack_from("<HH", extra, at)
            if kind == 1:
                zip64 = extra[at + 4:at + 4 + length]
            at += 4 + length
        values = list(struct.unpack("<%dQ" % (len(zip64) // 8), zip64)) if zip64 else []
        if usize == 0xFFFFFFFF and values:
            usize = values.pop(0)
        if csize == 0xFFFFFFFF and values:
            csize = values.pop(0)
        agrees = name == info.orig_filename.encode() and csize == info.compress_size and usize == info.file_size
        print("  local header of %s: %d -> %d bytes, Zip64 field %s: %s"
              % (info.filename, usize, csize, "present" if zip64 else "absent",
                 "agrees with the directory" if agrees else "DISAGREES with the directory"))
        bad += not agrees
sys.exit(1 if bad else 0)
EOF
}

judge() {
    local archive=$1
    echo "$archive: $(stat -c %s "$archive") bytes"
    if unzip -tqq "$archive"; then echo "  unzip -t: no errors"; else echo "  unzip -t: FAILED"; failures=$((failures + 1)); fi
    if "$cli" test "$archive" | sed 's/^/  mantole-cli test: /'; then :; else failures=$((failures + 1)); fi
    local_headers "$archive" || failures=$((failures + 1))
}

# Whether a mantole-cli process has the file open.
holds_open() {
    local pid fd
    for pid in $(pgrep -x mantole-cli || true); do
        for fd in /proc/"$pid"/fd/*; do
            if [ "$(readlink "$fd" 2> /dev/null)" = "$1" ]; then return 0; fi
        done
    done
    return 1
}

# Random bytes at disk speed: AES in counter mode over zeros.
random_bytes() {
    head -c "$2" < <(openssl enc -aes-128-ctr -nosalt -pass pass:"$1" -pbkdf2 < /dev/zero 2> /dev/null)
}

echo "== 1. incompressible, just under 4 GiB, deflated at level 1"
random_bytes one 4293918718 > random.bin
"$cli" add level1.zip random.bin --level 1
judge level1.zip
rm level1.zip

echo "== 2. stored, 100 bytes short of 4 GiB, grows by 200 bytes while it is read"
random_bytes two $((0xFFFFFFFF - 100 - 4293918718)) >> random.bin
# strace shows the entry's second writing; LeakSanitizer cannot run under it.
trace=()
if command -v strace > /dev/null; then
    trace=(strace -f -qq -e trace=ftruncate -o ftruncate.log env ASAN_OPTIONS=detect_leaks=0)
fi
"${trace[@]}" "$cli" add grown.zip random.bin --level 0 &
adding=$!
until holds_open "$work/random.bin" || ! kill -0 $adding 2> /dev/null; do sleep 0.01; done
if kill -0 $adding 2> /dev/null; then
    random_bytes three 200 >> random.bin
else
    echo "  the add was over before the file could grow"; failures=$((failures + 1))
fi
wait $adding || { echo "  add FAILED"; failures=$((failures + 1)); }
if [ -s ftruncate.log ]; then echo "  written again after the file grew: $(head -1 ftruncate.log)"; fi
judge grown.zip

echo
if [ $failures -eq 0 ]; then echo "all archives sound"; else echo "$failures checks FAILED"; exit 1; fi
