#!/bin/bash
# A 1000-replica NNPDF 2.0 set (1.24 GB file, 520.5 MB of grids) under
# address-space limits: it loads under 700 MB, and reloads into its slot
# under 1300 MB (the slot keeps its set while the new one is read). Under
# 1000 MB, where both sets cannot be held, the reload fails and the slot keeps
# the set it had. Each case runs bench/memory_loader in a subshell with
# `ulimit -v` and prints its output and the outcome.
#
#   bench/memory_limits.sh [BUILD_DIR [SET_FILE]]
#
# BUILD_DIR: a build of the default preset (./build); SET_FILE: where the set
# is written (a temporary file, removed at the end); a file that exists is
# used as it is. Takes some 30 s and 1.3 GB of disk for the set.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
loader=$build/bench/memory_loader
writer=$build/tools/kelvor-mkset
for program in "$loader" "$writer"; do
    if [ ! -x "$program" ]; then
        echo "memory_limits: $program is missing (build the default preset first)" >&2
        exit 2
    fi
done

if [ $# -ge 2 ]; then
    set_file=$2
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    set_file=$work/nnpdf20-1000.QXgrid
fi
if [ ! -e "$set_file" ]; then
    echo "writing the 1000-replica NNPDF 2.0 set to $set_file"
    "$writer" nnpdf20 "$set_file" --members=1000 || exit 2
fi
echo "set file: $set_file, $(stat -c %s "$set_file") bytes"

failures=0
# case LIMIT_KB LOADS EXPECTED_STATUS WHAT
case_under() {
    local limit=$1 loads=$2 expected=$3 what=$4
    echo
    echo "== $what: ulimit -v $limit ($((limit / 1024)) MB), $loads load(s) into slot 1"
    local output status
    output=$(ulimit -v "$limit" && exec "$loader" "$set_file" "$loads")
    status=$?
    echo "$output"
    # After every load, failed ones included, the slot gives the same x*g.
    local values
    values=$(grep -c . <<<"$(grep '^  slot 1:' <<<"$output" | sort -u)")
    if [ "$status" -eq "$expected" ] && [ "$values" -eq 1 ]; then
        echo "-> as expected (status $status, the slot's x*g the same after every load)"
    else
        echo "-> NOT as expected: status $status (expected $expected), $values different x*g lines"
        failures=$((failures + 1))
    fi
}

case_under 716800 1 0 "a load under 700 MB"
case_under 1331200 2 0 "a load and a reload into the same slot under 1300 MB"
case_under 1024000 2 1 "a reload under 1000 MB fails and keeps the slot's set"

echo
if [ "$failures" -eq 0 ]; then
    echo "memory_limits: every case as expected"
else
    echo "memory_limits: $failures case(s) not as expected"
fi
[ "$failures" -eq 0 ]
