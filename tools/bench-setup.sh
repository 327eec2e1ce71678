#!/usr/bin/env bash
# Installs the programs the benchmarks set beside ours (Debian packages).
# The tests do not need them; tools/setup.sh stays free of them.
set -euo pipefail
PACKAGES=(curl wget aria2 libxml2-utils time)
missing=()
for package in "${PACKAGES[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
