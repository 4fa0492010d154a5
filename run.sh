#!/usr/bin/env bash
# Sets up what is missing, builds and starts the Mantole wizard, with FILE
# (an archive or a self-extracting executable) when one is given.
# Its build folder, build/, is an optimised build without sanitizers (the
# tests have build-test/ of their own): configured every time, so that a
# build/ once made otherwise comes back to these settings.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMANTOLE_SANITIZE=OFF -DMANTOLE_TESTS=OFF \
    > /dev/null
cmake --build build
exec build/bin/mantole "$@"
