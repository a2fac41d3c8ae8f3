#!/usr/bin/env bash
# The main job: runs the eight example programs on the demo sets (written by
# make-demo-sets.sh into <build>/share/kelvor/pdfsets), each one's output
# under a heading. Argument: the build directory. A program whose set this
# build could not write (its family is not built) is skipped with a note; the
# script fails if a program that ran failed.
set -uo pipefail
build=${1:?build directory}
export KELVOR_PREFIX=$build
unset KELVOR_PDFSETS_PATH
sets="$build/share/kelvor/pdfsets"
failed=0

run() {  # run PROGRAM "WHAT IT SHOWS" [SET FILE NEEDED...]
  local program=$1 what=$2 set
  shift 2
  echo
  echo "==== $program: $what"
  for set in "$@"; do
    if [[ ! -f $sets/$set ]]; then
      echo "(skipped: its set $set was not written, this build lacks its family)"
      return
    fi
  done
  "$build/examples/$program"
  local status=$?
  if ((status != 0)); then
    echo "(failed: $program exited with status $status)"
    failed=1
  fi
}

run demo_uncert "asymmetric and symmetric uncertainties of x*charm from the error pairs" \
  MRST2006nnlo.QXgrid
run demo_gluon "x*gluon of members 1..31 of a parametrised set at three scales" Quindel_100.QXpdf
run demo_load "loads an NNPDF set of 100 replicas (prints nothing)" NNPDF10_100.QXgrid
run demo_setinfo "three numbered sets: their parameters and x*gluon at 100 GeV" pdfsets.index
run demo_upquark "alpha_s(M_Z) and x*up of set numbers 10100..10140" pdfsets.index
run demo_photon "three numbered sets, three rounds: parameters and x*gluon" pdfsets.index
run demo_cxx_load "loads the NNPDF set through the C++ interface (prints nothing)" \
  NNPDF10_100.QXgrid
run demo_paths "the installation paths"

exit $failed
