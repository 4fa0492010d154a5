# Sourced by the stub's window tests: each gets the build's Wine prefix in
# $prefix, a fresh Wine server, an Xvfb display and a work folder in $work,
# all gone again when the script exits; screenshots go to $shots when it is
# set.

# Skips the test (exit 77) unless the tools named are installed and the Wine
# prefix is made; then starts the Wine server and the display. With
# --choose-stub, $stub names the stub that runs here (see stub_under_test).
wine_session_start() { # [--choose-stub] tools...
    local choose_stub="" tool
    [ "$1" = --choose-stub ] && { choose_stub=yes; shift; }
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed; ./test.sh installs it"; exit 77; }
    done
    [ -f "$prefix/system.reg" ] || { echo "SKIP: no Wine prefix"; exit 77; }

    work=$(mktemp -d)
    [ -z "${shots:-}" ] || mkdir -p "$shots"
    export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    trap wine_session_end EXIT
    # Chosen before the Wine server is started afresh below, so that the
    # windows never run in the one the choice started.
    [ -z "$choose_stub" ] || stub=$(stub_under_test "$stub")
    # A Wine server left running by tests without a display would swallow our windows.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true

    Xvfb -displayfd 3 -screen 0 1024x768x24 3>"$work/display" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=:$(cat "$work/display")
}

wine_session_end() {
    wineserver -k 2>/dev/null || true
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    # Folders a test made read-only would keep their files.
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}

# A window manager, for screenshots with title bars; without one the
# keyboard goes to the window under the pointer.
window_manager_start() {
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
}
window_manager_stop() {
    kill "$wm" 2>/dev/null || true
    wait "$wm" 2>/dev/null || true
    wm=
}

# STUB names the shipped 32-bit stub; where Wine cannot run 32-bit programs
# (a kernel without them), the 64-bit one beside it, built from the same
# sources, runs instead.
stub_under_test() { # stub32
    local stub32=$1
    (cd "$work" && printf 'probe\n' >probe.txt && zip -q probe.zip probe.txt) || { echo "$stub32"; return; }
    cat "$stub32" "$work/probe.zip" >"$work/probe.exe"
    if wine "$work/probe.exe" -l 2>/dev/null | grep -q probe.txt; then
        echo "$stub32"
    else
        echo "Wine cannot run 32-bit programs here: the 64-bit stub runs instead" >&2
        echo "$(dirname "$stub32")/SfxStub64.bin"
    fi
    rm -f "$work/probe.txt" "$work/probe.zip" "$work/probe.exe"
}

winpath() { echo "Z:${1//\//\\}"; }

screenshot() { # name
    import -window root "$shots/$1.png"
    echo "screenshot $shots/$1.png"
}

# Waits until at least N windows whose name matches are shown and leaves
# the topmost in $window; fails (1) when they do not come.
wait_window() { # pattern, [N]
    # Up to 150 s: Wine starts a program in seconds, but far slower while a
    # package is built beside it.
    local windows
    for _ in $(seq 750); do
        windows=$(xdotool search --onlyvisible --name "$1" 2>/dev/null) || true
        window=$(tail -1 <<<"$windows")
        if [ -n "$window" ] && [ "$(wc -l <<<"$windows")" -ge "${2:-1}" ]; then
            return 0
        fi
        sleep 0.2
    done
    return 1
}

# As wait_window, then leaves the pointer on that window: with no window
# manager the keyboard goes to the window under the pointer.
point_at_window() { # pattern, [N]
    wait_window "$@" || return 1
    sleep 1
    xdotool mousemove --window "$window" 20 20 2>/dev/null || true
    sleep 0.2
}

# Runs a command in the background; its exit code lands in $work/rc.
run_in_background() { # command...
    rm -f "$work/rc"
    (set +e; "$@"; echo $? >"$work/rc") &
}

# Waits for the command run_in_background started to end; fails, with the
# script's shot and fail, unless its exit code is CODE.
ends_with() { # code, what
    for _ in $(seq 300); do
        if [ -s "$work/rc" ]; then
            [ "$(cat "$work/rc")" = "$1" ] || fail "$2 (exit code $(cat "$work/rc"), not $1)"
            return
        fi
        sleep 0.2
    done
    shot "not-ended"
    fail "$2 (the package did not end)"
}
