#!/usr/bin/env bash
# Builds the fuzz targets (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in the checked tree build-asan/, the one
# tools/sanitize.sh builds, and runs each one for a short while.
#
#   tools/fuzz.sh [target] [seconds]
#
# target   one target (e.g. fuzz_robots); all of them when left out or "all"
#          (or SIVANO_FUZZ_TARGET)
# seconds  time per target, default 10 (or SIVANO_FUZZ_SECONDS)
#
# Seeds come from tests/fuzz/seeds/<target>/ plus a few files the project
# already has of some kinds. What a run finds worth keeping stays in
# build-asan/fuzz/corpus/<target>/ (under SIVANO_FUZZ_CORPUS/<target>/ when
# that is set), so a later run starts where the last one stopped. Each target
# ends with one line "<target>: N runs in S s".
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SIVANO_ASAN_BUILD_DIR:-build-asan}
ONLY=${1:-${SIVANO_FUZZ_TARGET:-all}}
SECONDS_EACH=${2:-${SIVANO_FUZZ_SECONDS:-10}}
CORPUS_ROOT=${SIVANO_FUZZ_CORPUS:-$BUILD_DIR/fuzz/corpus}
case $SECONDS_EACH in ''|*[!0-9]*) echo "fuzz.sh: seconds must be a number: $SECONDS_EACH" >&2; exit 2;; esac

. tools/checked-tree.sh
# Keeps the test set a --all run of tools/sanitize.sh chose.
checked_tree_configure "$BUILD_DIR"
if [ "$ONLY" = all ]; then
  cmake --build "$BUILD_DIR" -j"${SIVANO_JOBS:-$(nproc)}" --target sivano_fuzz
else
  cmake --build "$BUILD_DIR" -j"${SIVANO_JOBS:-$(nproc)}" --target "$ONLY"
fi

# Seeds of a target: its own folder under tests/fuzz/seeds, and for some
# targets files of the same kind the project ships or tests with.
extra_seeds() {
  case $1 in
    fuzz_htmlparser) echo resources/templates/*.html ;;
    fuzz_xmldocument|fuzz_language|fuzz_windowtexts) echo resources/folder/Languages/*.xml ;;
    fuzz_languageicons) echo resources/folder/Languages/Icons.xml ;;
    fuzz_tips) echo resources/folder/Languages/*_tips.xml ;;
    fuzz_skins) echo resources/ui/dropskin.xml resources/ui/drop*.png resources/builtin/tray*.png ;;
  esac
}
seeds() {
  local name=$1
  local dir="$BUILD_DIR/fuzz/seeds/$name"
  rm -rf "$dir"
  mkdir -p "$dir"
  local f
  for f in tests/fuzz/seeds/"$name"/* $(extra_seeds "$name"); do
    [ -f "$f" ] && cp "$f" "$dir/"
  done
  echo "$dir"
}

# One target's run; prints its report when it ends and fails on a finding.
fuzz_one() {
  local target=$1 name corpus seed_dir out start elapsed runs
  name=$(basename "$target")
  corpus="$CORPUS_ROOT/$name"
  mkdir -p "$corpus"
  seed_dir=$(seeds "$name")
  out="$BUILD_DIR/fuzz/$name.out"
  start=$(date +%s)
  # New inputs go to the first folder, the kept corpus; the seeds are only
  # read. A finding is kept as build-asan/fuzz/findings/<target>-crash-...
  # (or -timeout-, -oom-); run the target on that file alone to see it again.
  if ! "$target" -max_total_time="$SECONDS_EACH" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$BUILD_DIR/fuzz/findings/$name-" \
       "$corpus" "$seed_dir" 2>"$out"; then
    echo "$name failed:"; tail -40 "$out"
    return 1
  fi
  elapsed=$(( $(date +%s) - start ))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out" | tail -1)
  echo "$name: ${runs:-0} runs in $elapsed s"
}

# Leaks made inside system libraries are not the targets' (the list and its
# reasons are in tools/lsan.supp, which tools/sanitize.sh uses too).
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}

# Targets run side by side, one a processor (SIVANO_JOBS), each for the
# whole time given.
parallel=${SIVANO_JOBS:-$(nproc)}
mkdir -p "$BUILD_DIR/fuzz/findings"
status=0
found=0
running=0
for target in "$BUILD_DIR"/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  [ "$ONLY" = all ] || [ "$ONLY" = "$name" ] || continue
  found=1
  echo "== $name: ${SECONDS_EACH}s"
  if [ $running -ge "$parallel" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
while [ $running -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
if [ $found = 0 ]; then
  echo "fuzz.sh: no fuzz target named $ONLY in $BUILD_DIR/fuzz" >&2
  exit 2
fi
exit $status
