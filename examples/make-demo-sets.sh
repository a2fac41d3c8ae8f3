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
named mrst2006 MRST2006nnlo.QXgrid --members=30 --order-pdf=2 --order-alphas=2 --name=MRST2006nnlo
named param Quindel_100.QXpdf --members=100 --name=Quindel_100
named nnpdf10 NNPDF10_100.QXgrid --members=100 --digits=8 --name=NNPDF10_100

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
numbered() {  # numbered FIRST LAST MEMBERS TAKEN CANDIDATES...
  local first=$1 last=$2 count=$3 taken=$4 family file range
  shift 4
  family=$(pick "$taken" "$@")
  # A build of few families: a family another number took serves again.
  [[ -z $family ]] && family=$(pick "" "$@")
  if [[ -z $family ]]; then
    echo "  set number $first: no family of this build serves it; left out" >&2
    return
  fi
  file="Demo${first}_${family}.$(suffix "$family")"
  # shellcheck disable=SC2046
  write "$family" "$file" $(members "$family" "$count") --name="Demo${first}_$family"
  range=$first
  [[ $last != "$first" ]] && range="$first-$last"
  index+=("$range $file")
  chosen+=("$family")
}
chosen=()
numbered 10100 10140 40 "" cteq6 cteq66 mstw nnpdf10 param
chosen=()
numbered 20200 20200 0 "" mrst mstw $fallback
numbered 20201 20201 0 "${chosen[*]}" h1 heragrid $fallback
numbered 231 231 0 "${chosen[*]}" cteq65 cteq6 nnpdf20 $fallback
numbered 391 391 0 "${chosen[*]}" gjr08 abkm09 param $fallback

# One set of every other family of the build, so that each can be tried.
for family in $families; do
  [[ $written == *" $family "* ]] && continue
  write "$family" "Demo_${family}.$(suffix "$family")" --name="Demo_$family"
done

printf '%s\n' "${index[@]}" >"$work/pdfsets.index"
bash "$(dirname "$0")/merge-sets.sh" "$work" "$dir"
