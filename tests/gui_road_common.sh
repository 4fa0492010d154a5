# Shared by the keyboard roads, which source it: skipping and failing, the
# work folder and its cleanup, the language file's texts ($prog/$lgn), keys
# sent to a window, the captions' accelerators, and the windows of the
# program under test ($pid, its main window $wid).
skip() { echo "SKIP: $1"; exit 77; }
fail() { echo "FAIL: $1"; [ -f "${work:-}/mantole.log" ] && sed 's/^/  mantole: /' "$work/mantole.log"; exit 1; }
need() { # tools...
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || skip "$tool is not installed; ./test.sh installs it"
    done
    [ -n "${DISPLAY:-}" ] || skip "no X display; run through tests/with-xvfb.sh"
}
work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

text() { sed -n "s/^$1=//p" "$prog/$lgn" | head -n 1; }
key() { # window keys...
    local w=$1
    shift
    xdotool windowfocus --sync "$w" 2>/dev/null || true
    xdotool key --clearmodifiers "$@"
}
# Alt and the letter marked with "&" in a caption of the language file.
accelerator() { # key of the caption
    local caption letter
    caption=$(text "$1")
    letter=${caption#*&}
    letter=${letter:0:1}
    [ -n "$letter" ] && [ "$caption" != "$letter" ] || fail "'$caption' ($1) has no accelerator"
    echo "alt+${letter,,}"
}
# The one visible window of the program whose name matches the pattern.
window_named() { # pattern
    local found
    for _ in $(seq 100); do
        found=$(xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n 1) || true
        [ -n "$found" ] && { echo "$found"; return 0; }
        sleep 0.1
    done
    return 1
}
# A visible window of the program other than the wizard's.
other_window() {
    local w
    for _ in $(seq 100); do
        for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            [ "$w" != "$wid" ] && { echo "$w"; return 0; }
        done
        sleep 0.1
    done
    return 1
}
still_up() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$1"; }
gone() { # window
    for _ in $(seq 100); do
        xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
        still_up "$1" || return 0
        sleep 0.1
    done
    return 1
}
# Keys for a box until it goes: a key sent before the box takes the focus
# is lost.
answer() { # window keys...
    local box=$1
    shift
    for _ in $(seq 40); do
        still_up "$box" || return 0
        key "$box" "$@"
        sleep 0.25
    done
    still_up "$box" && return 1
    return 0
}
# The program ended by itself, with status 0.
ended() { # what ended it, for the message
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the wizard is still open after $1"
    local status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || fail "the wizard exited with status $status after $1"
}
