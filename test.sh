#!/usr/bin/env bash
# Sets up what is missing, builds with sanitizers into build-test/ (apart
# from ./run.sh's build/) and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh test
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DMANTOLE_SANITIZE=ON -DMANTOLE_WERROR=ON -DMANTOLE_TESTS=ON
cmake --build build-test
ctest --test-dir build-test --output-on-failure -j2
