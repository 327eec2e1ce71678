# Sourced by tools/sanitize.sh and tools/fuzz.sh: configures the checked
# tree, one clang build with AddressSanitizer and UndefinedBehaviorSanitizer
# that holds both the sanitized tests and the fuzz targets.
#   checked_tree_configure <build dir> [extra cmake arguments]
checked_tree_configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DSIVANO_SANITIZE=ON ${SIVANO_CMAKE_ARGS:-} "$@" >/dev/null
}
