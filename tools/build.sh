#!/usr/bin/env bash
# Configures and builds into build/ (or $SIVANO_BUILD_DIR); arguments go to
# the build, e.g. --target sivano for the program alone.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SIVANO_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja ${SIVANO_CMAKE_ARGS:-} >/dev/null
# New headers are not always noticed by the moc step; let it look again.
find "$BUILD_DIR" -path "*_autogen/timestamp" -delete 2>/dev/null || true
cmake --build "$BUILD_DIR" -j"${SIVANO_JOBS:-$(nproc)}" "$@"
