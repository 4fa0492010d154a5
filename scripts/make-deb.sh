#!/usr/bin/env bash
# Makes the Debian package from a build of its own: optimised, without
# sanitizers, compiled and linked with the flags dpkg-buildflags gives for
# hardening (fortified functions, stack protector, relocations read-only and
# bound at start), as Debian's own packages are. Writes
# mantole_VERSION_ARCH.deb and mantole-dbgsym_VERSION_ARCH.ddeb (the
# debugging symbols) into OUT_DIR.
#   scripts/make-deb.sh [BUILD_DIR [OUT_DIR]]   (default: build-deb, and OUT_DIR = BUILD_DIR)
# CMAKE_BUILD_PARALLEL_LEVEL limits the compile jobs, as for any cmake --build.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$src/build-deb}")
out=$(realpath -m "${2:-$build}")
"$src/scripts/ensure-packages.sh" package
# dpkg-buildflags maps the current folder out of the debugging information.
cd "$src"

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMANTOLE_SANITIZE=OFF \
    -DMANTOLE_TESTS=OFF -DMANTOLE_WERROR=OFF "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" \
    "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags" "-DCMAKE_MODULE_LINKER_FLAGS=$ldflags" "${launcher[@]}" > /dev/null
cmake --build "$build"
mkdir -p "$out"
cd "$build"
cpack -G DEB -B "$out" > "$out/cpack.log" || { cat "$out/cpack.log" >&2; exit 1; }
rm -rf "$out/_CPack_Packages"
ls "$out"/mantole_*.deb
