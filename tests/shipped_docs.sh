#!/bin/bash
# What the install ships beside the programs, checked by the tools that read it.
#   shipped_docs.sh man DATA_DIR          each manual page renders without a warning
#   shipped_docs.sh completion DATA_DIR   mantole-cli's completion offers its commands and options
#   shipped_docs.sh metainfo DATA_DIR     the AppStream description passes appstreamcli validate
set -u
mode=$1 data=$2

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $mode in
man)
    command -v man >/dev/null || skip "man is missing (Debian package man-db): the manual pages are not checked"
    for page in mantole mantole-cli mantole-shell; do
        file="$data/man/$page.1"
        [ -f "$file" ] || fail "$file is missing"
        text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l --warnings "$file" 2>"$work/warnings") || fail "man -l $file"
        [ ! -s "$work/warnings" ] || fail "man -l $file warns: $(cat "$work/warnings")"
        for heading in NAME SYNOPSIS DESCRIPTION "SEE ALSO"; do
            grep -q "^$heading" <<<"$text" || fail "$file has no $heading section"
        done
        grep -q "^ *$page - " <<<"$text" || fail "$file: the NAME line does not name $page"
    done
    ;;
completion)
    # As bash-completion runs it: extended patterns on, the words typed so far.
    shopt -s extglob
    # shellcheck source=/dev/null
    source "$data/completion/mantole-cli" || fail "sourcing the completion"
    complete -p mantole-cli | grep -q -- '-F _mantole_cli' || fail "no completion registered for mantole-cli"
    offered() {
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMPREPLY=()
        _mantole_cli
        echo "${COMPREPLY[*]}"
    }
    expect() {
        local want=$1
        shift
        local got
        got=$(offered "$@")
        [ "$got" = "$want" ] || fail "after '$*': offered '$got', expected '$want'"
    }
    expect "list to-exe to-zip info extract test add delete help --help --version" mantole-cli ""
    expect "to-exe to-zip test" mantole-cli t
    expect "--keep" mantole-cli to-zip demo.exe --k
    expect "ask always never" mantole-cli to-exe demo.zip --overwrite ""
    expect "okcancel yesno" mantole-cli to-exe demo.zip --buttons ""
    expect "--json" mantole-cli list x.zip --
    # Files after the command: archives for to-exe, executables for to-zip.
    cd "$work" && touch demo.zip demo.exe notes.txt
    expect "demo.zip" mantole-cli to-exe d
    expect "demo.exe" mantole-cli to-zip d
    ;;
metainfo)
    command -v appstreamcli >/dev/null || skip "appstreamcli is missing (Debian package appstream): the metainfo is not checked"
    file="$data/org.example.mantole.metainfo.xml"
    appstreamcli validate --no-net --pedantic "$file" || fail "appstreamcli validate $file"
    # The launchable is the entry the install writes.
    grep -q '<launchable type="desktop-id">mantole.desktop</launchable>' "$file" || fail "$file launches no mantole.desktop"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "ok: $mode"
