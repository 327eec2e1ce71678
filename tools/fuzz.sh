#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each one for a short
# while: SIVANO_FUZZ_SECONDS (default 10) per target. A longer run:
#   SIVANO_FUZZ_SECONDS=3600 tools/fuzz.sh
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SIVANO_FUZZ_BUILD_DIR:-build-fuzz}
SECONDS_EACH=${SIVANO_FUZZ_SECONDS:-10}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSIVANO_FUZZ=ON >/dev/null
cmake --build "$BUILD_DIR" -j"${SIVANO_JOBS:-$(nproc)}" --target sivano_fuzz

# Seeds: files the project already has of each kind.
seeds() {
  local name=$1; shift
  local dir="$BUILD_DIR/fuzz/seeds/$name"
  mkdir -p "$dir"
  for f in "$@"; do [ -f "$f" ] && cp "$f" "$dir/"; done
  echo "$dir"
}
declare -A SEEDS
SEEDS[fuzz_htmlparser]=$(seeds fuzz_htmlparser resources/templates/*.html)
SEEDS[fuzz_xmldocument]=$(seeds fuzz_xmldocument resources/folder/Languages/*.xml)
SEEDS[fuzz_language]=$(seeds fuzz_language resources/folder/Languages/*.xml)
SEEDS[fuzz_grouplist]=$(seeds fuzz_grouplist tests/core/data/*)
SEEDS[fuzz_ftplisting]=$(seeds fuzz_ftplisting tests/fuzz/seeds/ftplisting/*)
SEEDS[fuzz_inflatemap]=$(seeds fuzz_inflatemap tests/fuzz/seeds/inflatemap/*)

status=0
for target in "$BUILD_DIR"/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$BUILD_DIR/fuzz/corpus/$name"
  mkdir -p "$corpus"
  echo "== $name: ${SECONDS_EACH}s"
  if ! "$target" -max_total_time="$SECONDS_EACH" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=0 "$corpus" ${SEEDS[$name]:-} 2>"$BUILD_DIR/fuzz/$name.out"; then
    echo "$name failed:"; tail -40 "$BUILD_DIR/fuzz/$name.out"; status=1
  fi
done
exit $status
