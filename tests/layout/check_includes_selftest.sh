#!/usr/bin/env bash
# Runs the include-rule script over small trees that each hold one include,
# and checks its verdict. Usage: check_includes_selftest.sh CHECK_SCRIPT
set -u
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
# $1: file in the tree; $2: its include line; $3: "pass" or "fail".
expect() {
    local file=$1 line=$2 verdict=$3 tree
    tree=$(mktemp -d "$work/tree.XXXX")
    mkdir -p "$tree/$(dirname "$file")"
    printf '%s\n' "$line" > "$tree/$file"
    local got=pass
    "$check" "$tree" > "$tree.out" 2>&1 || got=fail
    if [ "$got" != "$verdict" ]; then
        echo "FAIL: $file with '$line' should $verdict, did $got"
        cat "$tree.out"
        failures=$((failures + 1))
    fi
}

expect base/a.h            '#include "contract/plugincore.h"' fail
expect base/a.cpp          '#include "core/sucker.h"' fail
expect base/a.cpp          '#include "platform/x.h"' fail
expect base/a.cpp          '#include "ui/forms/main.h"' fail
expect base/a.cpp          '#include "plugins/explorer/kit.h"' fail
expect base/a.cpp          '  #  include <core/utils.h>' fail
expect base/a.cpp          '#include "../core/utils.h"' fail
expect base/a.cpp          '#include "base/utils.h"' pass
expect base/a.cpp          '#include <QtCore/QString>' pass
expect contract/a.cpp      '#include "core/utils.h"' fail
expect contract/a.cpp      '#include "base/xmldocument.h"' pass
expect plugins/web/a.cpp   '#include "core/engine/pweb.h"' fail
expect plugins/web/a.h     '#include "contract/pluginform.h"' pass
expect plugins/web/a.cpp   '#include "kit/core.h"' pass
expect core/a.cpp          '#include "ui/forms/main.h"' fail
expect core/a.cpp          '#include "plugins/web/httpexplorer.h"' fail
expect core/a.cpp          '#include <QMessageBox>' fail
expect core/a.cpp          '#include <QtWidgets/QWidget>' fail
expect core/a.cpp          '#include <QImage>' pass
expect core/a.cpp          '#include "contract/plugincore.h"' pass
expect core/a.cpp          '#include "contract/downloadproperties.h"' fail
expect core/a.cpp          '#include "contract/zrtranslator.h"' fail
expect core/a.cpp          '#include "contract/downloadtexts.h"' pass
expect core/a.cpp          '#include "platform/desktopopener.h"' pass
expect platform/a.cpp      '#include "contract/plugincore.h"' fail
expect platform/a.cpp      '#include "core/sucker.h"' fail
expect platform/a.cpp      '#include "base/filesafety.h"' pass
expect contract/a.cpp      '#include "platform/desktopopener.h"' fail
expect contract/a.cpp      '#include "ui/forms/main.h"' fail
expect plugins/web/a.cpp   '#include "platform/desktopopener.h"' fail
expect plugins/web/a.cpp   '#include "ui/forms/main.h"' fail
expect ui/forms/a.cpp      '#include "plugins/explorer/explorerform.h"' fail
expect ui/forms/a.cpp      '#include "app/x.h"' fail
expect ui/controls/a.cpp   '#include "core/sucker.h"' fail
expect ui/controls/a.cpp   '#include "base/filesafety.h"' pass
expect ui/forms/a.cpp      '#include "core/sucker.h"' pass

if [ "$failures" -eq 0 ]; then
    echo "include rule checks behave"
    exit 0
fi
exit 1
