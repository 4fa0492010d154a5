#!/usr/bin/env bash
# The package's licence under Xvfb and Wine, in the five languages of the
# stub: its box comes before the folder window and before an auto-run
# extraction; declining it extracts nothing and ends with 2 (cancelled);
# accepting it goes on to the extraction. Screenshots land in SHOTS
# (stub-licence-LANG-NAME.png) for a person to look at.
#   stub_licence.sh MANTOLE_CLI STUB WINEPREFIX SHOTS
set -euo pipefail
cli=$(realpath "$1") stub=$(realpath "$2") prefix=$(realpath "$3") shots=$(realpath -m "$4")
. "$(dirname "$0")/stub_wine_session.sh"
wine_session_start --choose-stub Xvfb xdotool import wine zip

fail() { echo "FAIL ($lang): $*"; exit 1; }
shot() { screenshot "stub-licence-$lang-$1"; }
wait_for() { # name, what
    point_at_window "$1" || { shot "missing-$2"; fail "$2 did not appear"; }
}
key() { xdotool key --delay 150 "$@"; sleep 0.5; }
start() { # exe
    run_in_background env LC_ALL="$locale" wine "$1" >>"$work/wine.log" 2>&1
}

# The licence as an editor leaves it: a byte order mark, accents, Unix line
# ends, and longer than the 64 KB an edit control once held; its last line
# is seen at the end of the text.
mkdir "$work/src"
echo "read me" >"$work/src/readme.txt"
(cd "$work/src" && zip -q ../demo.zip readme.txt)
{
    printf '\xef\xbb\xbfLICENCE D\xc3\x89MO 1.0\n\n'
    for i in $(seq 700); do
        echo "$i. The user may use, copy and share this demo; accents stay as written: é, ü, ñ, ç."
    done
    echo "End of the licence."
} >"$work/licence.txt"

run_language() {
    lang=$1 locale=$2 accept=$3 decline=$4
    local out=$work/out-$lang

    # The licence comes before the package's message and its folder
    # window, where none of the keys that decline it would end the run;
    # declining extracts nothing.
    "$cli" to-exe "$work/demo.zip" --stub "$stub" --output "$work/window-$lang.exe" --title "Licence $lang" \
        --folder "$(winpath "$out")" --message "Here are the files." --licence "$work/licence.txt" >/dev/null
    start "$work/window-$lang.exe"
    wait_for "Licence $lang" "the licence"
    shot box
    if [ "$lang" = en ]; then
        key ctrl+End
        shot end
    fi
    key "$decline"
    ends_with 2 "declining the licence"
    [ ! -e "$out" ] || fail "declining the licence wrote $(ls -A "$out")"

    # An auto-run package waits for the licence too, and accepting extracts.
    "$cli" to-exe "$work/demo.zip" --stub "$stub" --output "$work/auto-$lang.exe" --title "Auto $lang" \
        --folder "$(winpath "$out")" --autorun --no-success --licence "$work/licence.txt" >/dev/null
    start "$work/auto-$lang.exe"
    wait_for "Auto $lang" "the licence of the auto-run package"
    [ ! -e "$out" ] || fail "the auto-run package extracted before its licence was accepted"
    key "$accept"
    ends_with 0 "accepting the licence"
    [ -f "$out/readme.txt" ] || fail "accepting the licence extracted nothing"
    echo "ok ($lang)"
}

# Declining: Enter presses the default button, which declines; Escape
# closes the box; Alt+N is the button's own letter in every language.
run_language en en_US.UTF-8 alt+a Return
run_language fr fr_FR.UTF-8 alt+a alt+n
run_language de de_DE.UTF-8 alt+i Escape
run_language it it_IT.UTF-8 alt+a alt+n
run_language es es_ES.UTF-8 alt+a Escape
echo "the licence works"
