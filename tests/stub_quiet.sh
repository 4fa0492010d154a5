#!/usr/bin/env bash
# The extractor stub run by a script, under Xvfb and Wine: silent runs, and
# -l/-t with their output in a file or a pipe, never show a window (a
# script waiting for them would block), not even the package's licence;
# they end with a line on the redirected output and the exit code. Fails as
# soon as a window appears.
#   stub_quiet.sh MANTOLE_CLI STUB WINEPREFIX
set -euo pipefail
cli=$(realpath "$1") stub=$(realpath "$2") prefix=$(realpath "$3")
. "$(dirname "$0")/stub_wine_session.sh"
wine_session_start Xvfb xdotool wine python3 zip

# A package whose one stored file has a changed byte: its CRC fails.
title="Quiet package"
mkdir "$work/src"
python3 -c 'print("checked line " * 40)' >"$work/src/notes.txt"
(cd "$work/src" && zip -0 -q ../notes.zip notes.txt)
"$cli" to-exe "$work/notes.zip" --stub "$stub" --output "$work/sound.exe" --title "$title" >/dev/null
python3 - "$work/sound.exe" "$work/damaged.exe" <<'EOF'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
data[data.rfind(b'checked line') + 3] ^= 0x20
open(sys.argv[2], 'wb').write(data)
EOF
printf 'Terms of use\n' >"$work/licence.txt"
"$cli" to-exe "$work/notes.zip" --stub "$stub" --output "$work/licensed.exe" --title "$title" \
    --licence "$work/licence.txt" >/dev/null

failures=0
# Runs the package with its output redirected as `how` says, watching for a
# window all along; a window that appears is closed so the run can end.
check() { # name, package, how (file|pipe|shortcut), expected line (empty: none), switches...
    local name=$1 package=$2 how=$3 expected=$4
    shift 4
    local out=$work/out.txt
    rm -f "$out"
    case $how in
        file) wine "$work/$package" "$@" >"$out" 2>&1 & ;;
        pipe) (wine "$work/$package" "$@" 2>&1 | cat >"$out") & ;;
        # Started by another program, as from a shortcut: no console, no output.
        shortcut) wine start /wait /unix "$work/$package" "$@" & ;;
    esac
    local run=$! seen="" code=0
    for _ in $(seq 200); do
        kill -0 "$run" 2>/dev/null || break
        # Any window: a message box about the switches comes before the
        # package's title is read.
        if xdotool search --onlyvisible --name . >/dev/null 2>&1; then
            seen=yes
            xdotool search --onlyvisible --name . key Return 2>/dev/null || true
        fi
        sleep 0.1
    done
    wait "$run" || code=$?
    if [ -n "$seen" ]; then
        echo "FAIL ($name): a window appeared"
        failures=$((failures + 1))
    elif [ "$code" != 1 ]; then
        echo "FAIL ($name): exit code $code, not 1"
        failures=$((failures + 1))
    elif [ -n "$expected" ] && ! grep -q "$expected" "$out"; then
        echo "FAIL ($name): no \"$expected\" in: $(cat "$out")"
        failures=$((failures + 1))
    else
        echo "ok ($name)"
    fi
}

check "test a damaged package, output in a file" damaged.exe file "failed the test" -t
check "test a damaged package, output in a pipe" damaged.exe pipe "failed the test" -t
check "silent test of a damaged package" damaged.exe file "failed the test" -s -t
check "silent, unknown switch, output in a file" sound.exe file "Unknown switch /bogus" -s /bogus
check "silent, unknown switch first" sound.exe file "Unknown switch /bogus" /bogus -s
check "silent, unknown switch, started from a shortcut" sound.exe shortcut "" -s /bogus
check "silent extraction of a damaged package" damaged.exe file "notes.txt" -s -d "$(winpath "$work/out")"
# A licence nobody accepted with -a: nothing is written, wherever the
# line goes.
check "silent, licence not accepted" licensed.exe file "licence to accept" -s -d "$(winpath "$work/unlicensed")"
check "silent, licence not accepted, started from a shortcut" licensed.exe shortcut "" -s -d "$(winpath "$work/unlicensed")"
[ ! -e "$work/unlicensed" ] || { echo "FAIL: a licence not accepted let files be written"; failures=$((failures + 1)); }
[ "$failures" = 0 ] || exit 1
echo "no window appeared"
