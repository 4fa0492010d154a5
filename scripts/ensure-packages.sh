#!/usr/bin/env bash
# Installs the Debian packages Mantole needs that are missing. Idempotent: as
# root it calls apt-get only when something is missing; otherwise it prints
# the command to run.
#   scripts/ensure-packages.sh build   # what building and running need
#   scripts/ensure-packages.sh package # plus what `cpack -G DEB` uses
#   scripts/ensure-packages.sh test    # plus the outside tools the tests use (and package's)
#   scripts/ensure-packages.sh bench   # plus what the benchmarks use
#   scripts/ensure-packages.sh fuzz    # plus clang's libFuzzer
set -euo pipefail

build=(cmake ninja-build g++ qt6-base-dev qt6-multimedia-dev qt6-translations-l10n shared-mime-info zlib1g-dev libssl-dev python3 g++-mingw-w64-x86-64 g++-mingw-w64-i686 libz-mingw-w64-dev)
package=(dpkg-dev file binutils)
test=("${package[@]}" zip unzip p7zip-full wine wine64 xvfb xdotool x11-apps imagemagick dosfstools desktop-file-utils
      osslsigncode openssl pkg-config libglib2.0-dev lintian man-db appstream icoutils python3-pefile)
# The shipped stub is 32-bit: Wine's 32-bit part runs it, with the i386
# libraries it loads as it goes (X extensions for the windows, GnuTLS for
# the AES of bcrypt). Only where the kernel runs 32-bit programs: once
# installed, every "wine" goes through the 32-bit loader, and a kernel
# without them (ia32_emulation off) would then run no Windows program.
wine32=(wine32:i386 libx11-6:i386 libxext6:i386 libxrender1:i386 libxrandr2:i386 libxcursor1:i386 libxi6:i386
        libxfixes3:i386 libxcomposite1:i386 libxinerama1:i386 libgnutls30:i386)
runs32bit() {
    # The smallest i386 program: exit(0).
    local probe
    probe=$(mktemp)
    local elf=7f454c4601010100000000000000000002000300010000005480040834000000000000000000000034002000010000000000
    elf+=0000010000000000000000800408008004085d0000005d0000000500000000100000b80100000031dbcd80
    python3 -c 'import sys; sys.stdout.buffer.write(bytes.fromhex(sys.argv[1]))' "$elf" >"$probe"
    chmod +x "$probe"
    local ok=1
    "$probe" 2>/dev/null && ok=0
    rm -f "$probe"
    return $ok
}
if [ "$(dpkg --print-architecture)" = amd64 ] && runs32bit; then
    test+=("${wine32[@]}")
fi
bench=(hyperfine time)
fuzz=(clang libclang-rt-14-dev)

wanted=("${build[@]}")
for kind in "$@"; do
    case "$kind" in
        build) ;;
        package) wanted+=("${package[@]}") ;;
        test) wanted+=("${test[@]}") ;;
        bench) wanted+=("${test[@]}" "${bench[@]}") ;;
        fuzz) wanted+=("${test[@]}" "${fuzz[@]}") ;;
        *) echo "ensure-packages: unknown kind '$kind'" >&2; exit 2 ;;
    esac
done

missing=()
for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # Packages of another architecture (":i386") need it added first.
    for pkg in "${missing[@]}"; do
        arch=${pkg#*:}
        if [ "$arch" != "$pkg" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
            dpkg --add-architecture "$arch"
        fi
    done
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
    echo "Mantole needs these Debian packages: ${missing[*]}" >&2
    echo "Install them with:" >&2
    if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
        echo "  sudo dpkg --add-architecture i386 && sudo apt-get update" >&2
    fi
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
