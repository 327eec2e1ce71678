#!/usr/bin/env bash
# Sets up the machine, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
tools/build.sh
cd "${SIVANO_BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)"
