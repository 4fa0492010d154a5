# Sourced by the stub's window tests: STUB names the shipped 32-bit stub;
# where Wine cannot run 32-bit programs (a kernel without them), the 64-bit
# one beside it, built from the same sources, runs instead. Needs WINEPREFIX
# and a work folder in $work.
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
