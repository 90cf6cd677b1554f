# Shared build settings of the README's scripts (sourced, not run).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$root"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/acutix-ccache}"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_COMPILERCHECK=content
# Depend mode: on a miss ccache takes the include list from the compiler's
# dependency file (-MD, which Ninja asks for anyway) instead of running the
# preprocessor first. CI builds all three trees cold; built cold on three
# cores, the window libraries, the main window's tests and the model's tests
# took 701 processor-s through ccache, 663 in depend mode and 632 without
# ccache. A warm rebuild still found 321 of its 322 objects in the cache.
export CCACHE_DEPEND=1
# PoCL's compiled device programs of the device tests, kept like the compiler
# cache across build trees (PoCL keys them by source, options and device).
pocl_cache="${ACUTIX_POCL_CACHE:-$HOME/.cache/acutix-pocl}"
jobs=$(nproc 2>/dev/null || echo 2)
build="$root/build/release"

# build_targets [target...]: configures the Release tree and builds the given
# targets (everything when none is given).
build_targets() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DACUTIX_BUILD_TESTS=ON -DACUTIX_BUILD_BENCHMARKS=ON -DACUTIX_POCL_CACHE="$pocl_cache" >/dev/null
  local args=()
  for t in "$@"; do args+=(--target "$t"); done
  cmake --build "$build" -j "$jobs" "${args[@]}"
}
