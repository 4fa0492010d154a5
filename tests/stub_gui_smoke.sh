#!/usr/bin/env bash
# Smoke test of the extractor stub's window under Xvfb and Wine: the
# message box, the main window, the browse dialog and an extraction, with a
# screenshot of each in SHOTS. Fails when a window does not appear.
#   stub_gui_smoke.sh MANTOLE_CLI STUB ARCHIVE WINEPREFIX SHOTS
set -euo pipefail
cli=$1 stub=$2 archive=$3 prefix=$4 shots=$5
. "$(dirname "$0")/stub_wine_session.sh"
wine_session_start --choose-stub Xvfb xdotool import wine zip

title="Mantole smoke test"
mkdir "$work/target"
"$cli" to-exe "$archive" --stub "$stub" --output "$work/target/photos.exe" --title "$title" \
    --message "Extract the photos?" --buttons okcancel --pick-files --no-success >/dev/null

# Polls rather than "search --sync": a window that closes during the search
# makes xdotool fail with BadWindow, which is no reason to give up.
wait_for_window() { # name, what
    for _ in $(seq 600); do
        xdotool search --name "$1" >/dev/null 2>&1 && { sleep 1; return; }
        sleep 0.1
    done
    echo "FAIL: $2 did not appear"
    exit 1
}
# Focuses the visible window of that name and presses a key. A window that
# is mapped or unmapped meanwhile makes xdotool fail (BadWindow, BadMatch);
# the key was not sent then, so trying again is safe.
press_in() { # name, key
    for _ in $(seq 40); do
        xdotool search --onlyvisible --name "$1" windowfocus --sync %1 key "$2" 2>/dev/null && return
        sleep 0.25
    done
    echo "FAIL: could not press $2 in the window named $1"
    exit 1
}
shot() { screenshot "stub-smoke-$1"; }

wine "$work/target/photos.exe" >/dev/null 2>&1 &
wait_for_window "$title" "the message box"
shot 1-message
xdotool key Return
sleep 2
wait_for_window "$title" "the main window"
shot 2-window
press_in "$title" alt+b
wait_for_window "Browse for Folder" "the browse dialog"
shot 3-browse
press_in "Browse for Folder" Escape
sleep 1
press_in "$title" alt+e
for _ in $(seq 100); do [ -f "$work/target/readme.txt" ] && break; sleep 0.3; done
shot 4-extracted
[ -f "$work/target/readme.txt" ] || { echo "FAIL: extracting from the window wrote nothing"; exit 1; }
cmp "$work/target/docs/notes.txt" <(unzip -p "$archive" docs/notes.txt) || { echo "FAIL: extracted file differs"; exit 1; }
echo "the window works"
