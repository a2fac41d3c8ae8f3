#!/usr/bin/env bash
# The main job: writes synthetic sets with kelvor-mkset and runs the example
# programs and the table tool on them. Arguments: the build directory.
set -euo pipefail
build=${1:?build directory}
sets="$build/sets"
mkdir -p "$sets"

families=$("$build/tools/kelvor-mkset" --list)
for family in $families; do
  "$build/tools/kelvor-mkset" "$family" "$sets/$family.set" --members=4
done

echo "== demo_paths"
"$build/examples/demo_paths"
for family in $families; do
  echo "== kelvor-table $family"
  "$build/tools/kelvor-table" "$sets/$family.set" 1
done
