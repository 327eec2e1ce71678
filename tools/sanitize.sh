#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the whole test suite once there, leak checks on.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SIVANO_ASAN_BUILD_DIR:-build-asan}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSIVANO_SANITIZE=ON >/dev/null
cmake --build "$BUILD_DIR" -j"${SIVANO_JOBS:-$(nproc)}"
# Errors and leaks stop the test. The suppressions name only leaks that
# happen inside system libraries, each with its reason.
# intercept_tls_get_addr=0: GCC 12's runtime takes a thread-local block of a
# loaded library (our plug-ins have some) for an old glibc layout when its
# address happens to fall on one offset, and then the leak check at exit
# scans a made-up range and dies ("Tracer caught signal 11") after a test
# has passed. Without the interception those blocks go unscanned, which
# matters only for a thread still running at exit; ours are joined first.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$BUILD_DIR"
ctest --output-on-failure -j"${SIVANO_JOBS:-$(nproc)}"
