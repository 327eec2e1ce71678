#!/usr/bin/env bash
# Checks the include rules between the library folders of a source tree:
# base/ includes nothing of contract/, core/, platform/, ui/ or plugins/;
# contract/, plugins/ and ui/controls/ include nothing of core/. Prints each offending line
# and exits 1 when there is one. Usage: check_includes.sh [SOURCE_ROOT]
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

check base 'contract|core|platform|ui|plugins'
check contract 'core'
check plugins 'core'
check ui/controls 'core'

[ "$failed" -eq 0 ] && echo "include rules hold"
exit "$failed"
