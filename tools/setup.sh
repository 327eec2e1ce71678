#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need.
# Does nothing when they are all present already.
set -euo pipefail
PACKAGES=(
  # one package a line, so that additions merge cleanly
  build-essential
  cmake
  ninja-build
  ccache
  pkg-config
  qt6-base-dev
  qt6-base-dev-tools
  qt6-multimedia-dev
  libqt6svg6
  libpugixml-dev
  zlib1g-dev
  libjpeg-dev
  libcurl4-openssl-dev
  libxcb1-dev
  libxcb-keysyms1-dev
  libxcb-xtest0-dev
  libgl-dev
  libxml2-dev
  libxml2-utils
  xvfb
  xauth
  x11-utils
  python3
  python3-pyftpdlib
  shared-mime-info
  desktop-file-utils
  clang
  lld  # the checked tree links with it
  libclang-rt-14-dev
  fonts-liberation  # the windows' fixed face "Arial" resolves to Liberation Sans
  xdotool  # the acceptance run types and clicks as a person would
  imagemagick  # its screenshots (import)
  xdg-utils
  libfile-mimeinfo-perl  # xdg-mime asks its "mimetype" for a file's type
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
