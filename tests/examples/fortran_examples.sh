#!/usr/bin/env bash
# Runs the Fortran and the C++ version of an example program on the demo sets
# and compares their outputs line for line. Skipped (77) when the program's
# set is not among the demo sets (its family not built).
# Arguments: program, build directory, examples build directory, this folder.
set -euo pipefail
program=$1 build=$2 examples=$3 here=$4
export KELVOR_PREFIX=$build
unset KELVOR_PDFSETS_PATH
sets="$build/share/kelvor/pdfsets"
case $program in
  demo_uncert) [ -e "$sets/MRST2006nnlo.QXgrid" ] || exit 77 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$examples/$program" > "$work/cxx.out"
"$examples/fortran_$program" > "$work/fortran.out"
python3 "$here/same_output.py" "$work/fortran.out" "$work/cxx.out"
