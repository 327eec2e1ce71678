#!/usr/bin/env bash
# Checks the include rules between the library folders of a source tree, the
# layer order base/ < platform/ and contract/ < core/ < ui/ < app/:
# a folder includes only the folders before it (platform/ and contract/ not
# each other); plug-ins include only contract/ and base/; core/ includes no
# QtWidgets header nor the contract's windows; a control (ui/controls/)
# includes nothing of core/.
# Prints each offending line and exits 1 when there is one.
# Usage: check_includes.sh [SOURCE_ROOT]
set -uo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2

failed=0
# $1: folder to scan; $2: alternation of folders it may not include.
check() {
    local folder=$1 forbidden=$2
    [ -d "$folder" ] || return 0
    local found
    found=$(grep -rnE --include='*.h' --include='*.cpp' --include='*.hpp' \
        "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]([^\">]*/)?($forbidden)/" "$folder")
    if [ -n "$found" ]; then
        echo "$found" | sed "s|\$|   <- $folder/ may not include $forbidden|"
        failed=1
    fi
}

check base 'contract|core|platform|ui|plugins|app'
check platform 'contract|core|ui|plugins|app'
check contract 'platform|core|ui|plugins|app'
check core 'ui|plugins|app'
check ui 'plugins|app'
check ui/controls 'core'
check plugins 'platform|core|ui|app'

# Qt Widgets stays out of the core: its headers are <QWidget>, <QDialog> and
# the like, or <QtWidgets/...>.
widgets=$(grep -rnE --include='*.h' --include='*.cpp' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(QtWidgets/|QApplication>|QWidget>|QDialog>|QMessageBox>|QMainWindow>|QMenu>|QSystemTrayIcon>)' core)
if [ -n "$widgets" ]; then
    echo "$widgets" | sed 's|$|   <- core/ may not include QtWidgets|'
    failed=1
fi

# Nor the contract's windows, which sivano_contract_ui holds apart from the
# contract so that the core links no widget.
contract_windows=$(grep -rnE --include='*.h' --include='*.cpp' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*"contract/(brokenlist|downloadproperties|messages|pluginform|zrtranslator)\.h"' core)
if [ -n "$contract_windows" ]; then
    echo "$contract_windows" | sed 's|$|   <- core/ may not include the contract'"'"'s windows|'
    failed=1
fi

[ "$failed" -eq 0 ] && echo "include rules hold"
exit "$failed"
