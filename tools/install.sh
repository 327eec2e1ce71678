#!/usr/bin/env bash
# Builds the program and installs it for the current user: the program
# folder in ~/.local/lib/sivano (it holds the settings and the log, so it
# must stay writable), the command ~/.local/bin/sivano, the menu entry, the
# icons and the ".spf" file type. Another prefix: tools/install.sh PREFIX.
set -euo pipefail
cd "$(dirname "$0")/.."
PREFIX=${1:-$HOME/.local}
BUILD_DIR=${SIVANO_BUILD_DIR:-build}
tools/setup.sh
tools/build.sh --target sivano
# --strip leaves the build's debug information out of the installed files.
cmake --install "$BUILD_DIR" --prefix "$PREFIX" --strip
# The desktop reads these caches; each is refreshed when its tool is there.
if command -v update-mime-database >/dev/null; then
  update-mime-database "$PREFIX/share/mime"
fi
if command -v update-desktop-database >/dev/null; then
  update-desktop-database "$PREFIX/share/applications"
fi
if command -v gtk-update-icon-cache >/dev/null; then
  gtk-update-icon-cache -q -f -t "$PREFIX/share/icons/hicolor" || true
fi
echo "Installed into $PREFIX; start it from the menu or with $PREFIX/bin/sivano"
