#!/usr/bin/env bash
# The extractor stub's password question after a wrong password, under Xvfb
# and Wine, in English, French and German: it says the password was wrong,
# cancelling it reports a wrong password and removes what was extracted, and
# a test (-t) cancelled there ends with a message rather than silently.
# Screenshots land in SHOTS (stub-password-LANG-NAME.png).
#   stub_password.sh MANTOLE_CLI STUB WINEPREFIX SHOTS
set -euo pipefail
cli=$(realpath "$1") stub=$(realpath "$2") prefix=$(realpath "$3") shots=$(realpath -m "$4")
. "$(dirname "$0")/stub_wine_session.sh"
wine_session_start Xvfb xdotool import wine zip

fail() { echo "FAIL ($lang): $*"; exit 1; }
shot() { screenshot "stub-password-$lang-$1"; }
wait_for() { # name, what, [N]
    point_at_window "$1" "${3:-1}" || { shot "missing-$2"; fail "$2 did not appear"; }
}
key() { xdotool key --delay 150 "$@"; sleep 0.5; }
gone() { # name, what
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.2
    done
    fail "$2 did not close"
}
# Starts the package with no console, as from a shortcut.
start() { # args...
    run_in_background env LC_ALL="$locale" wine start /wait /unix "$@" >/dev/null 2>&1
}

# Two files: one plain, written first, then one under a password.
title="Locked package"
mkdir "$work/src"
echo "plain" >"$work/src/plain.txt"
echo "only with the password" >"$work/src/secret.txt"
(cd "$work/src" && zip -q ../locked.zip plain.txt && zip -q -P right ../locked.zip secret.txt)
"$cli" to-exe "$work/locked.zip" --stub "$stub" --output "$work/locked.exe" --title "$title" --no-success >/dev/null

run_language() {
    lang=$1 locale=$2 password=$3
    local out=$work/out-$lang

    # Extraction with a wrong password: the question comes back saying so;
    # cancelling it removes the plain file written before and says why.
    start "$work/locked.exe" -x -d "$(winpath "$out")" -p wrong
    wait_for "^$password\$" "the password question"
    shot 1-asked-again
    key Escape
    gone "^$password\$" "the password question"
    # The report comes over the progress window of the same title.
    wait_for "^$title\$" "the report of the wrong password" 2
    shot 2-cancel-report
    key Return
    ends_with 2 "cancelling the password question"
    [ -z "$(ls -A "$out" 2>/dev/null)" ] || fail "files were left: $(ls -A "$out")"

    # A test with a wrong password, cancelled at the question: a message.
    start "$work/locked.exe" -t -p wrong
    wait_for "^$password\$" "the password question of the test"
    key Escape
    gone "^$password\$" "the password question of the test"
    wait_for "^$title\$" "the message of the cancelled test"
    shot 3-test-cancelled
    key Return
    ends_with 2 "cancelling the test's password question"
    echo "ok ($lang)"
}

run_language en en_US.UTF-8 "Password"
run_language fr fr_FR.UTF-8 "Mot de passe"
run_language de de_DE.UTF-8 "Kennwort"
