#!/usr/bin/env bash
# Installs the server and the programs the benchmarks set beside ours
# (Debian packages). The tests do not need them; tools/setup.sh stays free
# of them.
set -euo pipefail
PACKAGES=(
  # one package a line, so that additions merge cleanly
  curl
  wget
  aria2
  libxml2-utils
  time
  # the web server every transfer and crawl benchmark fetches from
  nginx-light
  # the multi-connection recursive peer of the crawl benchmark
  wget2
  # a real documentation tree for the crawl benchmark to fetch
  python3-doc
)
missing=()
for package in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  # The benchmarks start nginx themselves: the package must not start the
  # system's own server while it installs.
  guard=""
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    guard=/usr/sbin/policy-rc.d
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$guard" >/dev/null
    $SUDO chmod 755 "$guard"
  fi
  $SUDO apt-get update -qq
  status=0
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" || status=$?
  [ -n "$guard" ] && $SUDO rm -f "$guard"
  exit $status
fi
