#!/usr/bin/env bash
# Sets up the machine, builds and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
tools/build.sh
exec "${SIVANO_BUILD_DIR:-build}/bin/sivano" "$@"
