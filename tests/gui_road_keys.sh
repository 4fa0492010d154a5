#!/usr/bin/env bash
# Leaving and changing language, as a user does with the keyboard only. The
# wizard starts with an archive in English; Next to the last page; Escape
# there asks whether to quit (it never presses Finish), and No stays. The
# side menu, opened with the Menu key, switches to French: the window title
# follows. Escape asks again, now in French, and its first button closes
# the window. Then the files are checked: no executable was written, the
# archive is as it was, and the settings name the new language.
# Runs on the X server in DISPLAY (tests/with-xvfb.sh provides one).
#   gui_road_keys.sh BIN_DIR
set -euo pipefail
bin=$1
source "$(dirname "$0")/gui_road_common.sh"
need xdotool zip

prog=$work/prog out=$work/out
mkdir -p "$prog" "$out" "$work/src" "$work/in" "$work/config" "$work/cache"
find "$bin" -maxdepth 1 -type f ! -name MANTOLE.INI -exec cp {} "$prog/" \;
printf 'Bonnes vacances !\r\n' >"$work/src/lisezmoi.txt"
(cd "$work/src" && zip -qrX "$work/in/photos.zip" .)
cp "$work/in/photos.zip" "$work/source.zip"
cat >"$prog/MANTOLE.INI" <<EOF
[general]
lang=English
[wzd]
wait12=0
[HistoryCfgDir]
n0=$out
last=$out
EOF

lgn=english.lgn
(cd "$work" && XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
    exec "$prog/mantole" "$work/in/photos.zip") >"$work/mantole.log" 2>&1 &
pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1) || true
[ -n "$wid" ] || fail "the wizard's window did not appear"

expect_title() { # key of the page's caption
    local want name
    want=$(text "$1")
    for _ in $(seq 100); do
        name=$(xdotool getwindowname "$wid" 2>/dev/null || true)
        [ "$name" = "$want" ] && return 0
        sleep 0.1
    done
    fail "expected the window titled '$want' ($lgn), it reads '$name'"
}
question() { window_named "^$(text sConfirm)\$"; }

expect_title Cap_paStart
for page in Cap_paZip Cap_paName Cap_paExe Cap_paMsg Cap_paRunAfile Cap_paFinish; do
    key "$wid" "$(accelerator WzdForm.Wzd.Nextcaption)"
    expect_title "$page"
done

# Escape on the last page asks; No keeps the wizard there, nothing written.
key "$wid" Escape
box=$(question) || fail "Escape on the last page did not ask '$(text sConfirm)'"
answer "$box" "$(accelerator sNo)" || fail "the quit question stayed up after No"
kill -0 "$pid" 2>/dev/null || fail "No closed the wizard"
expect_title Cap_paFinish
[ -z "$(ls -A "$out")" ] || fail "Escape wrote something: $(ls -A "$out")"

# The side menu by the Menu key: its first item is the language menu,
# whose first item is French.
key "$wid" Menu
sleep 0.5
xdotool key --clearmodifiers "$(text WzdForm.MnuLang.caption | sed 's/.*&\(.\).*/\1/' | tr 'A-Z' 'a-z')"
sleep 0.5
xdotool key --clearmodifiers Home Return
lgn=french.lgn
expect_title Cap_paFinish

# Escape asks again, in French; the first button closes the window.
key "$wid" Escape
box=$(question) || fail "after the language change Escape did not ask '$(text sConfirm)'"
answer "$box" Return || fail "the quit question stayed up after Return"
ended "the first button of the quit question"

[ -z "$(ls -A "$out")" ] || fail "leaving wrote something: $(ls -A "$out")"
cmp -s "$work/in/photos.zip" "$work/source.zip" || fail "the archive was changed"
grep -qx 'lang=French' "$prog/MANTOLE.INI" || fail "the settings do not name French: $(grep lang= "$prog/MANTOLE.INI")"
echo "leaving and changing language by keyboard hold"
