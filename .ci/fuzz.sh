#!/usr/bin/env bash
# Fuzzing: builds the libFuzzer targets with clang (the whole library with
# coverage and the address and undefined-behaviour sanitizers), then runs each
# target on its seed corpus and regression inputs for a while, a few at a
# time. A target that finds something leaves its input in
# BUILD/fuzz/run/NAME/ and fails the run.
#
# Usage: .ci/fuzz.sh [--seconds=N] [--jobs=N] [--build-dir=DIR] [NAME...]
#   --seconds  time per target (default 30)
#   --jobs     build jobs and targets run at once (default: the cores)
#   NAME       run only these targets (default: all, as fuzz/targets.txt lists)
# KELVOR_CMAKE_ARGS adds configure options.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=30
jobs=$(nproc)
build=build-fuzz
only=()
for arg in "$@"; do
  case "$arg" in
    --seconds=*) seconds=${arg#*=} ;;
    --jobs=*) jobs=${arg#*=} ;;
    --build-dir=*) build=${arg#*=} ;;
    -*) echo "fuzz.sh: unknown option $arg" >&2; exit 2 ;;
    *) only+=("$arg") ;;
  esac
done

# clang with its libFuzzer runtime, and the symbolizer for readable reports
bash .ci/install.sh cmake ninja-build clang libclang-rt-14-dev llvm libgtest-dev libgmock-dev

# shellcheck disable=SC2086
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DKELVOR_FUZZ=ON -DKELVOR_SANITIZE=ON -DKELVOR_WERROR=ON \
  -DKELVOR_TESTS=OFF -DKELVOR_BENCH=OFF ${KELVOR_CMAKE_ARGS:-}
cmake --build "$build" --target fuzz -j "$jobs"

list="$build/fuzz/targets.txt"
run_dir="$build/fuzz/run"
rm -rf "$run_dir"
mkdir -p "$run_dir"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# One target: fuzz for the time given on a fresh copy of its corpus (the
# seeds and regression inputs stay as they are), its log in run/NAME.log.
fuzz_one() {
  local name=$1 program=$2 dict=$3 corpus=$4 regressions=${5:-}
  local work="$run_dir/$name"
  mkdir -p "$work/corpus"
  local options=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560
                 -print_final_stats=1 -artifact_prefix="$work/")
  [ -f "$dict" ] && options+=(-dict="$dict")
  case "$name" in reader | header) options+=(-max_len=4096) ;; esac
  local inputs=("$corpus")
  [ -n "$regressions" ] && inputs+=("$regressions")
  "$program" "${options[@]}" "$work/corpus" "${inputs[@]}" >"$run_dir/$name.log" 2>&1
}

targets=()
while read -r name program dict corpus regressions; do
  if [ ${#only[@]} -gt 0 ]; then
    keep=0
    for o in "${only[@]}"; do [ "$o" = "$name" ] && keep=1; done
    [ $keep -eq 1 ] || continue
  fi
  targets+=("$name")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "fuzzing $name for ${seconds}s"
  (
    status=0
    fuzz_one "$name" "$program" "$dict" "$corpus" "$regressions" || status=$?
    echo $status >"$run_dir/$name.status"
  ) &
done <"$list"
wait

passed=0
failed=0
for name in "${targets[@]}"; do
  status=$(cat "$run_dir/$name.status" 2>/dev/null || echo 1)
  log="$run_dir/$name.log"
  runs=$(awk '/^stat::number_of_executed_units:/ {print $2}' "$log")
  speed=$(awk '/^stat::average_exec_per_sec:/ {print $2}' "$log")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  if [ "$status" = 0 ]; then
    passed=$((passed + 1))
    printf '  %-10s ok      %8s runs %6s/s  cov %s\n' "$name" "${runs:-?}" "${speed:-?}" "${cov:-?}"
  else
    failed=$((failed + 1))
    printf '  %-10s FAILED  (status %s; log %s)\n' "$name" "$status" "$log"
    grep -E 'ERROR|finding|SUMMARY|Test unit written' "$log" | head -8 | sed 's/^/    /'
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
