#!/usr/bin/env bash
# Runs every benchmark of bench/ from an existing build (tools/build.sh);
# the peers come from tools/bench-setup.sh.
#   tools/bench.sh           full sizes: the figures of the README's table
#   tools/bench.sh --smoke   small sizes, a few seconds in all (CI): each
#                            program must run to its end and report success
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BIN=${SIVANO_BUILD_DIR:-build}/bin
SMOKE=0
[ "${1:-}" = "--smoke" ] && SMOKE=1

run() {
  echo "== $*"
  "$BIN/$@"
}

if [ "$SMOKE" = 1 ]; then
  run bench_crawl 150 1
  run bench_http 16 200 1
  run bench_bigfiles 2000 1000
  run bench_htmlparser "$ROOT/resources" 1
  run bench_hlinks 10000
  run bench_queue 5000
  run bench_statistics 10000 2
  run bench_newsmodel 20000
  run bench_historyview 5000
  run bench_groupsearch 20000
  run bench_projectproperties 2000
else
  run bench_crawl 2000 3
  run bench_crawl
  run bench_crawl 100000 1
  run bench_http
  run bench_bigfiles
  run bench_htmlparser
  run bench_hlinks
  run bench_queue
  run bench_statistics
  run bench_newsmodel
  run bench_historyview
  run bench_groupsearch
  run bench_projectproperties
fi
