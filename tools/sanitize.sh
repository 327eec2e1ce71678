#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the whole test suite once there.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SIVANO_ASAN_BUILD_DIR:-build-asan}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSIVANO_SANITIZE=ON >/dev/null
cmake --build "$BUILD_DIR" -j"${SIVANO_JOBS:-$(nproc)}"
# Leaks in Qt's own one-time allocations are not ours; errors stop the test.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$BUILD_DIR"
ctest --output-on-failure -j"$(nproc)"
