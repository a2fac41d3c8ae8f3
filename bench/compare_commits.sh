#!/bin/bash
# Builds an earlier commit beside the current tree and runs the same
# benchmarks of both, alternating, printing per benchmark the time of each
# and the ratio old/new (above 1: the current tree is faster).
#
#   bench/compare_commits.sh [options] COMMIT BENCH[:FILTER]...
#
#   COMMIT         any commit git knows (a hash, main, HEAD~3)
#   BENCH[:FILTER] a benchmark program of bench/ (mstw_bench, hkn_bench, ...)
#                  and a --benchmark_filter for it (default: all)
#   -t TYPE        CMAKE_BUILD_TYPE of both builds (default RelWithDebInfo)
#   -r RUNS        runs of each program on each side (default 3); the
#                  fastest run of each benchmark counts
#   -j JOBS        build jobs (default 6)
#   -c COUNTERS    counters of time to compare as well, comma-separated (as
#                  families_bench's ns,batch_ns,gsl_ns): a row each
#   -s             build the current tree's bench/ sources on both sides
#                  (for a benchmark the earlier commit lacks; its internals
#                  must still compile there)
#   -k             keep the temporary directory (its path is printed)
#
# Both sides are built alike from scratch in a temporary directory: the
# commit in a git worktree, the current tree (uncommitted changes included)
# as it stands. Nothing of ./build is used.
set -euo pipefail

type=RelWithDebInfo
runs=3
jobs=6
same_bench=0
keep=0
counters=
while getopts "t:r:j:c:sk" opt; do
  case $opt in
    t) type=$OPTARG ;;
    r) runs=$OPTARG ;;
    j) jobs=$OPTARG ;;
    c) counters=$OPTARG ;;
    s) same_bench=1 ;;
    k) keep=1 ;;
    *) sed -n '2,24p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -lt 2 ]; then
  sed -n '2,24p' "$0"
  exit 2
fi
commit=$1
shift

source_dir=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
old_rev=$(git -C "$source_dir" rev-parse --short "$commit^{commit}")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kelvor-compare-XXXXXX")
cleanup() {
  if [ "$keep" = 1 ]; then
    echo "kept $tmp"
  else
    git -C "$source_dir" worktree remove --force "$tmp/old-src" 2>/dev/null || true
    rm -rf "$tmp"
  fi
}
trap cleanup EXIT

git -C "$source_dir" worktree add --quiet --detach "$tmp/old-src" "$old_rev"
if [ "$same_bench" = 1 ]; then
  rm -rf "$tmp/old-src/bench"
  cp -r "$source_dir/bench" "$tmp/old-src/bench"
fi

programs=()
for bench in "$@"; do programs+=("${bench%%:*}"); done

build() {  # source dir, build dir
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DKELVOR_WERROR=OFF > "$2.configure.log" 2>&1 ||
    { cat "$2.configure.log"; exit 1; }
  cmake --build "$2" -j "$jobs" --target "${programs[@]}" > "$2.build.log" 2>&1 ||
    { tail -40 "$2.build.log"; exit 1; }
}
echo "building $old_rev and the current tree ($type) in $tmp"
build "$tmp/old-src" "$tmp/old"
build "$source_dir" "$tmp/new"

for bench in "$@"; do
  program=${bench%%:*}
  filter=.
  [ "$bench" != "$program" ] && filter=${bench#*:}
  for ((run = 1; run <= runs; ++run)); do
    for side in old new; do
      "$tmp/$side/bench/$program" --benchmark_filter="$filter" --benchmark_out_format=json \
        --benchmark_out="$tmp/$program.$side.$run.json" > /dev/null 2>&1 ||
        { echo "$side $program failed"; exit 1; }
    done
  done
done

/usr/bin/python3 - "$tmp" "$old_rev" "$runs" "$counters" "$@" <<'EOF'
import json, sys
tmp, old_rev, runs, benches = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[5:]
counters = [c for c in sys.argv[4].split(",") if c]
print(f"{'benchmark':58} {old_rev + ' ns':>12} {'now ns':>12} {'old/new':>8}")
for bench in benches:
    program = bench.split(":")[0]
    best = {}
    order = []
    for side in ("old", "new"):
        for run in range(1, runs + 1):
            with open(f"{tmp}/{program}.{side}.{run}.json") as f:
                text = f.read()
            if not text.strip():
                continue  # the filter matched no benchmark
            for b in json.loads(text)["benchmarks"]:
                if b.get("run_type") == "aggregate" or "error_occurred" in b:
                    continue
                scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
                values = [(b["name"], b["real_time"] * scale)]
                values += [(f"{b['name']} [{c}]", b[c]) for c in counters if c in b]
                for name, t in values:
                    if name not in order:
                        order.append(name)
                    best[(name, side)] = min(best.get((name, side), t), t)
    if not order:
        print(f"{program}: no benchmark matched")
    for name in order:
        old, new = best.get((name, "old")), best.get((name, "new"))
        cell = lambda t: f"{t:12.1f}" if t is not None else f"{'-':>12}"
        ratio = f"{old / new:8.2f}" if old and new else f"{'-':>8}"
        print(f"{program + ' ' + name:58.58} {cell(old)} {cell(new)} {ratio}")
EOF
