#!/usr/bin/env bash
# Writes the sets the example programs read, with kelvor-mkset from the
# reference model, and the set index entries that map the numbered-set
# programs' set numbers to them; then one set of member 0 for each family of
# the build that none of those is of. Arguments: the kelvor-mkset program and
# the set directory (the build's <build>/share/kelvor/pdfsets, or an installed
# one).
#
# The sets are written into a temporary directory inside the set directory
# and then moved in one by one, their entries merged into the directory's
# index (merge-sets.sh): what the directory held that this script did not
# write (a user's set files, their index lines) stays as it was.
#
# The sets the slot-interface programs load by name need their own family; a
# set whose family this build lacks is left out, with a note, and the program
# that reads it is skipped by run-examples.sh. The numbered sets take the first
# family of their list that the build has: numbers 10100-10140 one set of 41
# members, and 20200, 20201, 231 and 391 four sets of four different families.
set -euo pipefail
mkset=${1:?kelvor-mkset program}
dir=${2:?set directory}

families=" $("$mkset" --list | tr '\n' ' ') "
has() { [[ $families == *" $1 "* ]]; }

mkdir -p "$dir"
work=$(mktemp -d "$dir/.demo-sets.XXXXXX")
trap 'rm -rf "$work"' EXIT

suffix() { [[ $1 == param ]] && echo QXpdf || echo QXgrid; }

# Each set its own shape of the reference model (tools/model.hpp), within the
# plausible ranges, so that sets differ by a few to tens of per cent as real
# fits do: small-x powers of gluon and sea, valence power and large-x tails
# of u and d, strange suppression, charm fraction, alpha_s(M_Z). The
# parametrised set's 100 eigenvectors vary less each (--model-spread), so
# that its band is as wide as the others'.
shape() {  # shape GLUON SEA VALENCE UTAIL DTAIL STRANGE CHARM ALPHAS
  echo "--model-gluon-power=$1 --model-sea-power=$2 --model-valence-power=$3" \
    "--model-up-valence-tail=$4 --model-down-valence-tail=$5 --model-strange=$6" \
    "--model-charm=$7 --model-alphas-mz=$8"
}

# members FAMILY COUNT: the members option, left out for families whose
# format fixes the count.
members() {
  case $1 in
    abkm09 | a02m) ;;
    *) echo "--members=$2" ;;
  esac
}

written=" "
write() {  # write FAMILY FILE OPTIONS...
  local family=$1 file=$2
  shift 2
  "$mkset" "$family" "$work/$file" "$@"
  echo "  $file ($family)"
  written+="$family "
}

echo "Demo sets in $dir:"
# By name (slot and object interfaces).
named() {  # named FAMILY FILE OPTIONS...
  if has "$1"; then
    write "$@"
  else
    echo "  $2: not written, this build has no $1 family"
  fi
}
# shellcheck disable=SC2046
named mrst2006 MRST2006nnlo.QXgrid --members=30 --order-pdf=2 --order-alphas=2 --name=MRST2006nnlo \
  $(shape 0.13 0.17 0.66 3.3 4.4 0.42 0.55 0.1191)
# shellcheck disable=SC2046
named param Quindel_100.QXpdf --members=100 --name=Quindel_100 \
  $(shape 0.08 0.13 0.74 2.8 3.9 0.60 0.45 0.1175) --model-spread=0.3
# shellcheck disable=SC2046
named nnpdf10 NNPDF10_100.QXgrid --members=100 --digits=8 --name=NNPDF10_100 \
  $(shape 0.11 0.16 0.68 3.1 4.2 0.50 0.50 0.1190)

# By number: the first family of each list that is built and not yet taken.
fallback="mstw h1 param nnpdf10 nnpdf20 mrst mrstqed mrst2006 cteq6 cteq65 cteq66 gjr08 abkm09 a02m hkn heragrid"
index=()
pick() {  # pick TAKEN CANDIDATES...: prints the family, or nothing
  local taken=$1 f
  shift
  for f in "$@"; do
    if has "$f" && [[ " $taken " != *" $f "* ]]; then
      echo "$f"
      return
    fi
  done
}
numbered() {  # numbered FIRST LAST MEMBERS "SHAPE" TAKEN CANDIDATES...
  local first=$1 last=$2 count=$3 form=$4 taken=$5 family file range
  shift 5
  family=$(pick "$taken" "$@")
  # A build of few families: a family another number took serves again.
  [[ -z $family ]] && family=$(pick "" "$@")
  if [[ -z $family ]]; then
    echo "  set number $first: no family of this build serves it; left out" >&2
    return
  fi
  file="Demo${first}_${family}.$(suffix "$family")"
  # shellcheck disable=SC2046,SC2086
  write "$family" "$file" $(members "$family" "$count") --name="Demo${first}_$family" $form
  range=$first
  [[ $last != "$first" ]] && range="$first-$last"
  index+=("$range $file")
  chosen+=("$family")
}
chosen=()
numbered 10100 10140 40 "$(shape 0.10 0.15 0.70 3.0 4.0 0.50 0.50 0.1202)" "" \
  cteq6 cteq66 mstw nnpdf10 param
chosen=()
numbered 20200 20200 0 "$(shape 0.12 0.14 0.72 3.2 4.1 0.45 0.60 0.1165)" "" mrst mstw $fallback
numbered 20201 20201 0 "$(shape 0.09 0.18 0.69 2.9 4.3 0.55 0.40 0.1185)" "${chosen[*]}" \
  h1 heragrid $fallback
numbered 231 231 0 "$(shape 0.14 0.16 0.65 3.4 3.8 0.65 0.52 0.1180)" "${chosen[*]}" \
  cteq65 cteq6 nnpdf20 $fallback
numbered 391 391 0 "$(shape 0.07 0.12 0.76 3.0 4.5 0.40 0.48 0.1195)" "${chosen[*]}" \
  gjr08 abkm09 param $fallback

# One set of every other family of the build, so that each can be tried.
for family in $families; do
  [[ $written == *" $family "* ]] && continue
  write "$family" "Demo_${family}.$(suffix "$family")" --name="Demo_$family"
done

printf '%s\n' "${index[@]}" >"$work/pdfsets.index"
bash "$(dirname "$0")/merge-sets.sh" "$work" "$dir"
