#!/usr/bin/env bash
# The second compiler: configures the project with clang (warnings as
# errors, as the GCC builds), builds everything and runs the tests.
#
# Usage: .ci/clang.sh [--jobs=N] [--build-dir=DIR]
#   --jobs  build and test jobs (default: the cores)
# KELVOR_CMAKE_ARGS adds configure options.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
build=build-clang
for arg in "$@"; do
  case "$arg" in
    --jobs=*) jobs=${arg#*=} ;;
    --build-dir=*) build=${arg#*=} ;;
    *) echo "clang.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done

bash .ci/install.sh cmake ninja-build clang gfortran libgtest-dev libgmock-dev libbenchmark-dev libgsl-dev

# shellcheck disable=SC2086
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKELVOR_WERROR=ON ${KELVOR_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$jobs" --output-on-failure
