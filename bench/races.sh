#!/usr/bin/env bash
# Runs mantole-cli commands against each other on one archive, the second
# started 0 to 0.3 s after the first, many times over, and counts what was
# lost: an entry a run reported added that no archive holds, an archive that
# vanished, a temporary left behind. Every count must be 0.
#   bench/races.sh [RUNS] [MANTOLE_CLI]   (default 50 runs of each case;
#                                          the program of a Release build)
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-50}
cli=${2:-}
if [ -z "$cli" ]; then
    cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMANTOLE_TESTS=OFF >/dev/null
    cmake --build build-bench --target mantole-cli ziplib unzlib stub >/dev/null
    cli=build-bench/bin/mantole-cli
fi
cli=$(realpath "$cli")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c $((24 << 20)) /dev/urandom > seed.bin
echo late > late.txt
echo a > a.txt
echo b > b.txt

# grep reads the whole listing: with pipefail, an early exit would fail unzip.
holds() { unzip -Z1 "$1" 2>/dev/null | grep -x "$2" >/dev/null; }
pause() { sleep "$(printf "0.%03d" $((RANDOM % 300)))"; }
failures=0
fail() {
    echo "  run $1: $2"
    failures=$((failures + 1))
}
leftovers() {
    ls -A | grep -E '^\.mantole-' && fail "$1" "a temporary was left behind"
}
reset() {
    rm -f ./*.zip ./*.exe
    if [ -n "${1:-}" ]; then "$cli" add "$1" seed.bin --level 0 >/dev/null 2>&1 || echo "cannot make $1"; fi
}

echo "add big.zip late.txt, then to-exe big.zip --replace"
for i in $(seq "$runs"); do
    reset big.zip
    "$cli" add big.zip late.txt >/dev/null 2>&1 & adder=$!
    pause
    "$cli" to-exe big.zip --replace >/dev/null 2>&1
    wait $adder && added=1 || added=0
    { holds big.exe seed.bin || holds big.zip seed.bin; } || fail "$i" "seed.bin lost"
    [ $added = 0 ] || holds big.exe late.txt || holds big.zip late.txt || fail "$i" "late.txt reported added, not in any archive"
    leftovers "$i"
done

echo "add big.exe late.txt, then to-zip big.exe"
for i in $(seq "$runs"); do
    reset big.exe
    "$cli" add big.exe late.txt >/dev/null 2>&1 & adder=$!
    pause
    "$cli" to-zip big.exe >/dev/null 2>&1
    wait $adder && added=1 || added=0
    { holds big.exe seed.bin || holds big.zip seed.bin; } || fail "$i" "seed.bin lost"
    [ $added = 0 ] || holds big.exe late.txt || holds big.zip late.txt || fail "$i" "late.txt reported added, not in any archive"
    leftovers "$i"
done

for suffix in zip exe; do
    echo "add new.$suffix b.txt beside add new.$suffix a.txt missing.txt"
    for i in $(seq "$runs"); do
        reset
        "$cli" add "new.$suffix" b.txt >/dev/null 2>&1 & first=$!
        pause
        "$cli" add "new.$suffix" a.txt missing.txt >/dev/null 2>&1
        wait $first || fail "$i" "the add of b.txt failed"
        holds "new.$suffix" b.txt || fail "$i" "b.txt lost"
        holds "new.$suffix" a.txt || fail "$i" "a.txt lost"
        leftovers "$i"
    done
done

echo "two adds making new.zip"
for i in $(seq "$runs"); do
    reset
    "$cli" add new.zip seed.bin --level 1 >/dev/null 2>&1 & first=$!
    pause
    "$cli" add new.zip b.txt >/dev/null 2>&1 || fail "$i" "the second add failed"
    wait $first || fail "$i" "the first add failed"
    holds new.zip seed.bin && holds new.zip b.txt || fail "$i" "an entry is missing"
    leftovers "$i"
done

echo "$failures failures"
[ "$failures" = 0 ]
