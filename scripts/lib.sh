# Sourced by the scripts: where things live and how the two trees are built.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$top/build"
jobs=2

# ccache, where a machine has it, shares compiled units between trees and
# checkouts (paths under the checkout are hashed relative to it).
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$top"
  # Units built with a precompiled header are cached too.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  # A miss takes the compiler's own dependency list instead of running the
  # preprocessor once more: a cold cache then costs next to nothing.
  export CCACHE_DEPEND=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# build_tree DIR [configure options...] [-- build options...]
build_tree() {
  local dir=$1 configure=("${launcher[@]}")
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do configure+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  cmake -S "$top" -B "$dir" --log-level=WARNING "${configure[@]}"
  cmake --build "$dir" -j"$jobs" "$@"
}

# The portable core with ASan and UBSan, as the top-level CMakeLists builds it
# by default: at -O1 with line tables only, which builds about twice as fast
# as -O2 -g and still names file and line in every report.
native_tree() {
  build_tree "$build/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" "$@"
}

# Every deliverable and every test, cross-built for Windows.
win_tree() {
  build_tree "$build/win" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release "$@"
}
