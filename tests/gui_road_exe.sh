#!/usr/bin/env bash
# The way back, as a user takes it with the keyboard only: the wizard starts
# with a self-extracting executable named on the command line (as in
# "./run.sh app.exe") and opens on the page that turns it back; the convert
# button's accelerator writes the archive beside it and the closing box says
# where; Return confirms the box, Escape asks whether to quit, and Return
# answers with the first button. Then the files are checked: app.zip is the
# very archive the executable was made from, and the executable stays as it
# was. Then again in the other four languages, each closing box on a
# screenshot, once with the Trash box ticked: then the executable is in the
# Trash, not erased.
# Runs on the X server in DISPLAY (tests/with-xvfb.sh provides one).
#   gui_road_exe.sh BIN_DIR [SCREENSHOT_DIR]
set -euo pipefail
bin=$1 shots=${2:-}
source "$(dirname "$0")/gui_road_common.sh"
need xdotool zip

# A program folder of the test's own, so MANTOLE.INI and tmp/ land in it.
prog=$work/prog run=$work/run
mkdir -p "$prog" "$run" "$work/src/docs" "$work/in" "$work/config" "$work/cache" "$work/data"
find "$bin" -maxdepth 1 -type f ! -name MANTOLE.INI -exec cp {} "$prog/" \;
printf '[general]\nlang=French\n' >"$prog/MANTOLE.INI"

# The archive, made by Info-ZIP, and the executable made from it with the
# extractor stub of the program folder.
printf 'Bonnes vacances !\r\n' >"$work/src/lisezmoi.txt"
head -c 70000 /dev/urandom >"$work/src/docs/photo.jpg"
seq 1 5000 >"$work/src/docs/liste.txt"
(cd "$work/src" && zip -qrX "$work/in/app.zip" .)
"$prog/mantole-cli" to-exe "$work/in/app.zip" --stub "$prog/SfxStub.bin" --output "$run/app.exe" >/dev/null ||
    fail "mantole-cli could not make the executable"
cmp -s "$work/in/app.zip" "$run/app.exe" && fail "the executable is the bare archive"
cp "$run/app.exe" "$work/app.exe.before"

lgn=french.lgn
shot() { # name window
    [ -n "$shots" ] && command -v import >/dev/null || return 0
    mkdir -p "$shots"
    import -window "$2" "$shots/$1.png" 2>/dev/null || echo "note: no screenshot $1"
}
# The name as typed in a terminal, relative to the folder the program starts in.
(cd "$run" && XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" \
    exec "$prog/mantole" app.exe) >"$work/mantole.log" 2>&1 &
pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1) || true
[ -n "$wid" ] || fail "the wizard's window did not appear"

# A page shown directly has its own caption, as after a move.
want=$(text Cap_paExeZip)
name=
for _ in $(seq 100); do
    name=$(xdotool getwindowname "$wid" 2>/dev/null || true)
    [ "$name" = "$want" ] && break
    sleep 0.1
done
[ "$name" = "$want" ] || fail "the window reads '$name', expected '$want'"
sleep 0.5 # lets the page paint for the screenshot; nothing is asserted on it
shot exe-1-page "$wid"
[ ! -e "$run/app.zip" ] || fail "app.zip is there before the conversion"

# The convert button answers its accelerator only on the page that holds it.
key "$wid" "$(accelerator WzdForm.BtnExeZip.caption)"
box=$(other_window) || fail "no information box after $(accelerator WzdForm.BtnExeZip.caption); the folder holds: $(ls -A "$run")"
shot exe-2-information "$box"
# The box tells of an archive already written; its text is in the screenshot.
[ -f "$run/app.zip" ] || fail "the information box is up but app.zip is not written"
key "$box" Return
gone "$box" || fail "Return did not close the information box"

# The quit question, answered with its first button.
key "$wid" Escape
question=$(window_named "^$(text sConfirm)\$") || fail "Escape did not ask the quit question '$(text sConfirm)'"
sleep 0.5 # lets the question paint for the screenshot
shot exe-3-quit "$question"
# Its first button closes the window, and the question is not asked again.
answer "$question" Return || fail "the quit question stayed up after Return"
ended "the first button of the quit question"

# The archive beside the executable, byte for byte the one it was made from.
[ -f "$run/app.zip" ] || fail "no app.zip beside app.exe; the folder holds: $(ls -A "$run")"
cmp "$run/app.zip" "$work/in/app.zip" || fail "app.zip differs from the archive inside app.exe"
# The executable stays as it was: the box that sends it to the Trash is
# off unless ticked.
cmp -s "$run/app.exe" "$work/app.exe.before" || fail "app.exe is gone or changed after the conversion"
[ "$(ls -A "$run" | tr '\n' ' ')" = "app.exe app.zip " ] || fail "the folder holds more than app.exe and app.zip: $(ls -A "$run")"
trashed=$(find "$work/data" -mindepth 1 -path '*Trash/files/*' 2>/dev/null)
[ -z "$trashed" ] || fail "the executable went to the trash: $trashed"
left=$(find "$prog/tmp" -mindepth 1 2>/dev/null)
[ -z "$left" ] || fail "working copies left in tmp/: $left"

# The same in the other languages, the closing box of each on a screenshot;
# in one of them the box that sends the executable to the Trash is ticked
# with its accelerator.
for language in English Deutsch italiano espanol; do
    lgn=$(echo "$language" | tr 'A-Z' 'a-z').lgn
    trash=0
    [ "$language" = Deutsch ] && trash=1
    printf '[general]\nlang=%s\n' "$language" >"$prog/MANTOLE.INI"
    rm -f "$run/app.zip"
    (cd "$run" && XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" \
        exec "$prog/mantole" app.exe) >"$work/mantole.log" 2>&1 &
    pid=$!
    wid=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1) || true
    [ -n "$wid" ] || fail "$language: the wizard's window did not appear"
    want=$(text Cap_paExeZip)
    for _ in $(seq 100); do
        [ "$(xdotool getwindowname "$wid" 2>/dev/null || true)" = "$want" ] && break
        sleep 0.1
    done
    [ "$(xdotool getwindowname "$wid")" = "$want" ] || fail "$language: the window does not read '$want'"
    [ "$trash" = 1 ] && key "$wid" "$(accelerator WzdForm.CbExeZipTrash.caption)"
    sleep 0.3
    key "$wid" "$(accelerator WzdForm.BtnExeZip.caption)"
    box=$(other_window) || fail "$language: no closing box after the convert button"
    sleep 0.5 # lets the box paint for the screenshot
    shot "exe-2-information-$language" "$box"
    key "$box" Return
    gone "$box" || fail "$language: Return did not close the closing box"
    key "$wid" Escape
    question=$(window_named "^$(text sConfirm)\$") || fail "$language: Escape did not ask '$(text sConfirm)'"
    answer "$question" Return || fail "$language: the quit question stayed up after Return"
    ended "the quit question in $language"
    cmp "$run/app.zip" "$work/in/app.zip" || fail "$language: app.zip differs from the archive inside app.exe"
    if [ "$trash" = 1 ]; then
        [ ! -e "$run/app.exe" ] || fail "$language: app.exe stayed though the Trash box was ticked"
        cmp -s "$(find "$work/data" -path '*Trash/files/app.exe' | head -n 1)" "$work/app.exe.before" ||
            fail "$language: app.exe is not in the Trash as it was"
        cp "$work/app.exe.before" "$run/app.exe"
    else
        cmp -s "$run/app.exe" "$work/app.exe.before" || fail "$language: app.exe is gone or changed"
    fi
done

echo "the way back holds: app.exe gave app.zip and stayed, or went to the Trash when asked"
