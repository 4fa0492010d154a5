#!/bin/bash
# The program as it lands on a user's machine, run from there.
#   installed_programs.sh install BUILD_DIR CMAKE         # cmake --install --prefix into a private folder
#   installed_programs.sh package BUILD_DIR MAKE_DEB      # scripts/make-deb.sh, building in BUILD_DIR
# Checks the program folder (PREFIX/libexec/mantole: programs, libraries and
# links to the data in PREFIX/share/mantole; nothing of the tests'), the
# links in PREFIX/bin, the application entry, the menus for every user,
# the icon, the manual pages, the shell completion and the AppStream
# description; then, through the
# links, mantole-cli lists, converts, tests and turns back an archive made
# by Info-ZIP zip, and mantole-shell makes an executable with the stub and
# settings of its own folder.
# The package must pass lintian --pedantic without an error, a warning or a
# pedantic note, hold stripped programs whose symbols are in the -dbgsym
# package, state its true Installed-Size and computed dependencies, install
# with dpkg into a folder of its own (--root), where its programs start and
# find every library in the packages it declares (or theirs), and go away
# with dpkg --purge.
set -eu
mode=$1 build=$2 tool=$3

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$mode" = package ] && ! command -v dpkg-deb >/dev/null; then
    echo "SKIP: dpkg-deb is missing (Debian package dpkg): the Debian package is not checked"
    exit 77
fi
for need in zip cmp; do
    command -v $need >/dev/null || fail "$need is missing (scripts/ensure-packages.sh test installs it)"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lintian_missing=

# The packages a package depends on, and theirs, as installed here.
dependency_closure() {
    local -A seen=()
    local queue=("$@") package fields
    while [ ${#queue[@]} -gt 0 ]; do
        package=${queue[0]}
        queue=("${queue[@]:1}")
        [ -n "${seen[$package]:-}" ] && continue
        seen[$package]=1
        echo "$package"
        fields=$(dpkg-query -W -f='${Depends}, ${Pre-Depends}' "$package" 2>/dev/null) || continue
        for next in $(echo "$fields" | tr ',|' '\n\n' | sed 's/(.*)//; s/:any//; s/ //g' | grep -v '^$'); do
            [ -z "${seen[$next]:-}" ] && queue+=("$next")
        done
    done
}

# The installed package holding a library file that ldd names.
library_owner() {
    local path=$1 candidate owner
    for candidate in "$path" "$(realpath "$path")" "/usr$path" "${path#/usr}"; do
        owner=$(dpkg -S "$candidate" 2>/dev/null | head -1 | cut -d: -f1) || true
        [ -n "$owner" ] && { echo "$owner"; return; }
    done
}

if [ "$mode" = install ]; then
    # A prefix with a blank: the entry's Exec line must quote it.
    prefix="$work/my programs"
    "$tool" --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
    named=$prefix
else
    command -v dpkg-shlibdeps >/dev/null || fail "dpkg-shlibdeps is missing (Debian package dpkg-dev)"
    "$tool" "$build" "$work/out" > "$work/make-deb.log" 2>&1 || { tail -40 "$work/make-deb.log"; fail "scripts/make-deb.sh"; }
    set -- "$work"/out/mantole_*.deb
    [ -f "$1" ] || { tail -40 "$work/make-deb.log"; fail "no mantole_*.deb written"; }
    deb=$1
    dpkg-deb -I "$deb" > "$work/control"
    grep -q '^ Package: mantole$' "$work/control" || fail "package name: $(cat "$work/control")"
    grep -q '^ Section: utils$' "$work/control" || fail "section: $(cat "$work/control")"
    grep -q '^ Maintainer: .*<.*@.*>$' "$work/control" || fail "maintainer: $(cat "$work/control")"
    grep -q '^ Recommends: .*xdg-utils' "$work/control" || fail "Recommends lacks xdg-utils: $(cat "$work/control")"
    depends=$(sed -n 's/^ Depends: //p' "$work/control")
    for package in libqt6core6 libqt6widgets6 libqt6gui6 zlib1g libc6; do
        echo "$depends" | grep -Eq "(^|, )$package[a-z0-9]*( |,|$)" || fail "Depends lacks $package: $depends"
    done
    for sanitizer in libasan libubsan; do
        ! echo "$depends" | grep -q "$sanitizer" || fail "made from a sanitizers' build: $depends"
    done
    # Private libraries: no ldconfig call nor trigger, no maintainer script.
    ! grep -Eq 'bytes,.* (postinst|postrm|preinst|prerm|triggers)( |$)' "$work/control" \
        || fail "maintainer scripts or triggers: $(cat "$work/control")"

    if command -v lintian >/dev/null; then
        lintian --pedantic --tag-display-limit 0 "$deb" > "$work/lintian.txt" 2>&1 || true
        if grep -Eq '^[EWP]: ' "$work/lintian.txt"; then
            cat "$work/lintian.txt" >&2
            fail "lintian --pedantic has errors, warnings or pedantic notes on $(basename "$deb")"
        fi
    else
        lintian_missing=1
    fi

    # Installed-Size as dpkg-gencontrol counts: KiB rounded up per file, 1
    # per folder and per link.
    dpkg-deb -x "$deb" "$work/content"
    counted=$(cd "$work/content" && find . -mindepth 1 \( -type f -printf '%s\n' \) -o \( -printf 'link\n' \) |
              awk '$1 == "link" { n += 1; next } { n += int(($1 + 1023) / 1024) } END { print n }')
    stated=$(sed -n 's/^ Installed-Size: //p' "$work/control")
    [ "$stated" = "$counted" ] || fail "Installed-Size $stated, where the files take $counted KiB"

    # Stripped programs and libraries; their symbols in the -dbgsym package,
    # under their build ids.
    set -- "$work"/out/mantole-dbgsym_*.ddeb
    [ -f "$1" ] || fail "no mantole-dbgsym_*.ddeb beside the package"
    dpkg-deb -x "$1" "$work/dbgsym"
    for elf in mantole mantole-cli mantole-shell libziplib.so libunzlib.so libiconlib.so; do
        file "$work/content/usr/libexec/mantole/$elf" | grep -q ', stripped' || fail "$elf is not stripped"
        id=$(readelf -n "$work/content/usr/libexec/mantole/$elf" | sed -n 's/^ *Build ID: //p')
        [ -n "$id" ] || fail "$elf has no build id"
        [ -f "$work/dbgsym/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] || fail "no debugging symbols for $elf ($id)"
    done
    readelf -d "$work/content/usr/libexec/mantole/mantole" | grep -q 'BIND_NOW' || fail "the wizard is not linked with -z now"

    # Installed by dpkg into a root of its own; the dependencies are the
    # host's, so they are not asked for there.
    root="$work/root"
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
    touch "$root/var/lib/dpkg/status"
    dpkg --root="$root" --force-depends --force-not-root -i "$deb" > "$work/dpkg.log" 2>&1 \
        || { cat "$work/dpkg.log"; fail "dpkg --root -i"; }
    prefix="$root/usr"
    named=/usr

    # Every library the programs load comes from a declared dependency or
    # one of its own.
    dependency_closure $(echo "$depends" | tr ',|' '\n\n' | sed 's/(.*)//; s/ //g') > "$work/closure"
    for elf in mantole mantole-cli mantole-shell libziplib.so libunzlib.so libiconlib.so; do
        ldd "$prefix/libexec/mantole/$elf" > "$work/ldd" || fail "ldd $elf"
        ! grep -q 'not found' "$work/ldd" || fail "$elf: $(grep 'not found' "$work/ldd")"
        for library in $(awk '/=> \// { print $3 }' "$work/ldd"); do
            owner=$(library_owner "$library")
            [ -n "$owner" ] || fail "$elf loads $library, which no package holds"
            grep -qx "${owner%:*}" "$work/closure" || fail "$elf loads $library of $owner, which the package does not depend on"
        done
    done
    for command in mantole mantole-cli mantole-shell; do
        out=$(env -u DISPLAY "$prefix/bin/$command" --version) || fail "$command --version in the dpkg root"
        [ "${out%% *}" = "$command" ] || fail "$command --version: $out"
    done
fi

program="$prefix/libexec/mantole"
for file in mantole mantole-cli mantole-shell libziplib.so libunzlib.so libiconlib.so mantole.installed; do
    [ -f "$program/$file" ] && [ ! -L "$program/$file" ] || fail "$program/$file is missing"
done
# The data, the same on every architecture, in share/mantole; the program
# folder links to it.
for file in SfxStub.bin icones.dll matrix.gif 11.wav error.wav french.lgn english.lgn deutsch.lgn italiano.lgn \
            espanol.lgn velmorak.html velmorak_e.html icons/hicolor/48x48/apps/mantole.png; do
    [ -f "$prefix/share/mantole/$file" ] && [ ! -L "$prefix/share/mantole/$file" ] || fail "$prefix/share/mantole/$file is missing"
    [ -f "$program/$file" ] || fail "$program/$file does not lead to the data"
done
[ "$(readlink "$program/SfxStub.bin")" = ../../share/mantole/SfxStub.bin ] || fail "$program/SfxStub.bin is no relative link"
for file in share/man/man1/mantole.1.gz share/man/man1/mantole-cli.1.gz share/man/man1/mantole-shell.1.gz \
            share/bash-completion/completions/mantole-cli share/metainfo/org.example.mantole.metainfo.xml \
            share/doc/mantole/copyright share/doc/mantole/changelog.gz; do
    [ -f "$prefix/$file" ] || fail "$prefix/$file is missing"
done
gzip -t "$prefix/share/man/man1/mantole.1.gz" || fail "mantole.1.gz is no gzip file"
for file in SfxStub64.bin tmp MANTOLE.INI; do
    [ ! -e "$program/$file" ] || fail "$program/$file should not be installed"
done
for command in mantole mantole-cli mantole-shell; do
    [ "$(readlink "$prefix/bin/$command")" = "../libexec/mantole/$command" ] || fail "$prefix/bin/$command is no link into the program folder"
done
[ -f "$prefix/share/icons/hicolor/48x48/apps/mantole.png" ] || fail "no icon in share/icons/hicolor"
entry="$prefix/share/applications/mantole.desktop"
grep -qx "Exec=\"$named/libexec/mantole/mantole\" %f" "$entry" || fail "Exec line of $entry: $(grep Exec "$entry")"
grep -qx 'Icon=mantole' "$entry" || fail "Icon line of $entry"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
fi

# The menus for every user: Dolphin's and Nemo's, not executable, in the
# shipped languages, running the installed programs and hidden without them.
programs="$named/libexec/mantole"
for menu in zip exe; do
    file="$prefix/share/kio/servicemenus/mantole-$menu.desktop"
    [ -f "$file" ] && [ ! -x "$file" ] || fail "$file is missing or executable"
    grep -qxF "TryExec=$programs/mantole" "$file" || fail "TryExec of $file: $(grep TryExec "$file")"
    grep -qxF "Exec=\"$programs/mantole\" %F" "$file" || fail "Exec of $file: $(grep Exec "$file")"
    for language in fr de it es; do
        grep -q "^Name\[$language\]=" "$file" || fail "$file has no Name[$language]"
    done
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$file" || fail "desktop-file-validate $file"
    fi
done
grep -qxF "Exec=\"$programs/mantole-shell\" \"to-exe\" %F" "$prefix/share/kio/servicemenus/mantole-zip.desktop" \
    || fail "the service menu does not run $programs/mantole-shell"
for action in zip-to-exe:mantole-shell exe-to-zip:mantole-shell open:mantole; do
    file="$prefix/share/nemo/actions/mantole-${action%%:*}.nemo_action"
    [ -f "$file" ] && [ ! -x "$file" ] || fail "$file is missing or executable"
    grep -qxF "Dependencies=$programs/${action#*:};" "$file" || fail "Dependencies of $file: $(grep Dependencies "$file")"
    grep -qF "Exec='$programs/${action#*:}'" "$file" || fail "Exec of $file: $(grep Exec "$file")"
    grep -q '^Name\[de\]=' "$file" || fail "$file has no Name[de]"
done

# A private home, and a current folder without a stub: what the programs
# use must come from their own folder, found through the links.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
       XDG_CACHE_HOME="$work/home/cache" XDG_RUNTIME_DIR="$work/home/runtime" QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
mkdir -p "$work/files/docs"
printf 'first file\n' > "$work/files/docs/a.txt"
seq 1 2000 > "$work/files/docs/numbers.txt"
cd "$work/files"
zip -q -r demo.zip docs
cp demo.zip original.zip
cli="$prefix/bin/mantole-cli"

"$cli" list demo.zip > list.txt || fail "mantole-cli list"
grep -q 'docs/numbers.txt' list.txt || fail "list: $(cat list.txt)"
"$cli" to-exe demo.zip --title "Installed" --output demo.exe > /dev/null || fail "mantole-cli to-exe"
stub_size=$(wc -c < "$program/SfxStub.bin")
cmp -n "$stub_size" "$program/SfxStub.bin" demo.exe || fail "demo.exe does not begin with the program folder's stub"
"$cli" info demo.exe --json > info.json || fail "mantole-cli info"
grep -q '"SFXCaption": *"Installed"' info.json || fail "info: $(cat info.json)"
"$cli" test demo.exe > test.txt 2>&1 || fail "mantole-cli test (libunzlib.so of the program folder): $(cat test.txt)"
# A picture for an icon goes through libiconlib.so of the program folder.
"$cli" to-exe demo.zip --icon "$prefix/share/mantole/icons/hicolor/48x48/apps/mantole.png" --output icon.exe \
    > icon.txt 2>&1 || fail "mantole-cli to-exe --icon PNG: $(cat icon.txt)"
"$cli" info icon.exe --json > icon.json || fail "mantole-cli info icon.exe"
grep -q '"IconSizes": *\[16, 24, 32, 48, 64, 256, 32\]' icon.json || fail "icon.exe's icon sizes: $(cat icon.json)"
"$cli" to-zip demo.exe --keep --output back.zip > /dev/null || fail "mantole-cli to-zip"
cmp original.zip back.zip || fail "the archive did not come back byte for byte"

"$prefix/bin/mantole-shell" to-exe demo.zip 2> shell.txt || fail "mantole-shell to-exe: $(cat shell.txt)"
set -- *demo.exe
made=
for exe in "$@"; do [ "$exe" != demo.exe ] && made=$exe; done
[ -n "$made" ] || fail "mantole-shell wrote no dated executable: $(ls)"
# Its stub carries the icon the wizard's settings name, so it is not
# compared byte for byte: the executable must read back and give the
# archive back.
"$cli" info "$made" > /dev/null || fail "mantole-cli info $made"
"$cli" to-zip "$made" --keep --output shell-back.zip > /dev/null || fail "mantole-cli to-zip $made"
cmp original.zip shell-back.zip || fail "the archive inside $made is not the original"

# The wizard of an installed copy keeps its settings and working folder in
# the user's folders, even where it could write its own (as root can).
MANTOLE_EXIT_AFTER_SHOW=1 ASAN_OPTIONS=detect_leaks=0 "$prefix/bin/mantole" demo.zip > wizard.txt 2>&1 \
    || fail "the installed wizard did not start: $(cat wizard.txt)"
[ -f "$XDG_CONFIG_HOME/mantole/MANTOLE.INI" ] || fail "the wizard kept no settings in $XDG_CONFIG_HOME/mantole"
for file in MANTOLE.INI tmp; do
    [ ! -e "$program/$file" ] || fail "the wizard wrote $program/$file"
done
if [ "$mode" = package ]; then
    dpkg --root="$root" --force-not-root --purge mantole > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg --purge"; }
    left=$(find "$root" -path "$root/var" -prune -o ! -type d -print)
    [ -z "$left" ] || fail "dpkg --purge left: $left"
    if [ -n "$lintian_missing" ]; then
        echo "SKIP: lintian is missing (Debian package lintian): the package was checked, but not by lintian"
        exit 77
    fi
fi
echo "ok: $mode"
