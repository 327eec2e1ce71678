#!/usr/bin/env bash
# Builds the checked tree (clang, AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer) into build-asan/ and runs its tests there:
# the program-level tests and the tests of the readers of outside input.
#
#   tools/sanitize.sh [--all]
#
# --all builds and runs every test of the suite there (a longer run).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SIVANO_ASAN_BUILD_DIR:-build-asan}
ALL=OFF
[ "${1:-}" = --all ] && ALL=ON
. tools/checked-tree.sh
checked_tree_configure "$BUILD_DIR" -DSIVANO_SANITIZE_ALL_TESTS=$ALL
cmake --build "$BUILD_DIR" -j"${SIVANO_JOBS:-$(nproc)}"
# Errors and leaks stop the test. The suppressions name only leaks that
# happen inside system libraries, each with its reason.
# intercept_tls_get_addr=0: the runtime (clang 14's as GCC 12's) takes a
# thread-local block of a loaded library (our plug-ins have some) for an old
# glibc layout when its address happens to fall on one offset, and then the
# leak check at exit scans a made-up range and dies ("Tracer caught signal
# 11") after a test has passed. Without the interception those blocks go
# unscanned, which matters only for a thread still running at exit; ours
# are joined first.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$BUILD_DIR"
ctest --output-on-failure -j"${SIVANO_JOBS:-$(nproc)}"
