#!/usr/bin/env bash
# Runs every benchmark of bench/ from an existing build (tools/build.sh);
# the peers come from tools/bench-setup.sh.
#   tools/bench.sh              full sizes: the figures of the README's table,
#                               once held to two processors, then on all
#   tools/bench.sh --cores N    full sizes, held to N processors only
#   tools/bench.sh --smoke      small sizes, a few tens of seconds in all (CI):
#                               each program must run to its end and report
#                               success
# Held to N processors, each benchmark runs under taskset on the last N of
# the processors this script may use: nginx, the built program and the
# peers it starts inherit them, so all share the same N.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BIN=${SIVANO_BUILD_DIR:-build}/bin
SMOKE=0
CORES=""
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) SMOKE=1 ;;
    --cores) CORES=${2:?--cores needs a number}; shift ;;
    *) echo "usage: tools/bench.sh [--smoke] [--cores N]" >&2; exit 2 ;;
  esac
  shift
done

# The last N processors this process may use, as taskset takes them.
processors() {
  local all
  all=$(python3 -c 'import os; print(",".join(str(c) for c in sorted(os.sched_getaffinity(0))))')
  echo "$all" | tr ',' '\n' | tail -n "$1" | paste -sd,
}

HOLD=()
run() {
  echo "== ${HOLD[*]:+${HOLD[*]} }$*"
  "${HOLD[@]}" "$BIN/$1" "${@:2}"
}

table() {
  if [ -n "$1" ]; then
    HOLD=(taskset -c "$(processors "$1")")
    echo "==== held to $1 processors: ${HOLD[*]}"
  else
    HOLD=()
    echo "==== on every processor ($(nproc))"
  fi
  run bench_crawl 2000 3 links
  run bench_crawl 20000 3 links
  run bench_crawl 100000 1 links
  run bench_crawl 2000 3
  run bench_crawl
  run bench_crawl 100000 1
  run bench_crawl docs 3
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
}

if [ "$SMOKE" = 1 ]; then
  [ -n "$CORES" ] && HOLD=(taskset -c "$(processors "$CORES")")
  run bench_crawl 150 1
  SIVANO_BENCH_NO_LOAD=1 run bench_crawl 150 1 links
  # The documentation crawl by the program beside wget2 alone: the driver
  # and the slow peer would double its ten seconds.
  SIVANO_BENCH_NO_LOAD=1 SIVANO_BENCH_CRAWLERS=sivano,wget2 run bench_crawl docs 1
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
elif [ -n "$CORES" ]; then
  table "$CORES"
else
  table 2
  table ""
fi
