#!/usr/bin/env bash
# make-demo-sets.sh and `cmake --install` on a sets directory that holds a
# user's set file, a user's file under a demo set's name and an index of the
# user's lines (one of them taking a demo set's number): all of it stays as it
# was, the demo sets and their other entries arrive, an entry of an earlier
# run is replaced, and a second run changes nothing.
# Arguments: the examples folder, kelvor-mkset, the build directory.
set -euo pipefail
examples=$1 mkset=$2 build=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

prepare() {  # prepare DIR: the user's files
  mkdir -p "$1"
  "$mkset" h1 "$work/h1.set" >/dev/null
  sed 's/^description: .*/description: my own H1 fit/' "$work/h1.set" >"$1/mine.set"
  printf 'KELVOR-SET 1\nname: Quindel\nbackend: param\nsection\n' >"$1/Quindel_100.QXpdf"
  printf '%s\n' "# my sets" "500 mine.set" "231 mine.set  # mine, not the demo's" \
    "77 Gone.QXgrid  # demo set" "" "600-601 elsewhere/other.set" >"$1/pdfsets.index"
  cp -a "$1" "$1.before"
}

check() {  # check DIR: what the user had, and the demo sets
  local dir=$1
  cmp "$dir/mine.set" "$dir.before/mine.set" || fail "mine.set changed"
  cmp "$dir/Quindel_100.QXpdf" "$dir.before/Quindel_100.QXpdf" || fail "the user's Quindel_100.QXpdf changed"
  grep -q 'written by kelvor-mkset' "$dir/MRST2006nnlo.QXgrid" || fail "no demo set MRST2006nnlo.QXgrid"
  local expected
  expected=$(printf '%s\n' "# my sets" "500 mine.set" "231 mine.set  # mine, not the demo's" "" \
    "600-601 elsewhere/other.set")
  [[ $(head -n 5 "$dir/pdfsets.index") == "$expected" ]] || { cat "$dir/pdfsets.index"; fail "the user's index lines"; }
  for entry in "10100-10140 Demo10100_" "20200 Demo20200_" "20201 Demo20201_" "391 Demo391_"; do
    [[ $(grep -c "^$entry.*  # demo set\$" "$dir/pdfsets.index") == 1 ]] || { cat "$dir/pdfsets.index"; fail "entry $entry"; }
  done
  grep -q '^231 Demo231' "$dir/pdfsets.index" && fail "the demo 231 entry overlaps the user's"
  grep -q 'Gone' "$dir/pdfsets.index" && fail "the earlier run's entry was kept"
  [[ -z $(find "$dir" -name '.*' ! -name . -print -quit) ]] || fail "a hidden working directory was left"
  return 0
}

# make-demo-sets.sh, twice.
prepare "$work/sets"
bash "$examples/make-demo-sets.sh" "$mkset" "$work/sets" >/dev/null 2>"$work/notes"
grep -q "Quindel_100.QXpdf: left as it is" "$work/notes" || { cat "$work/notes"; fail "no note on Quindel_100.QXpdf"; }
grep -q "231 Demo231.*left out of the index" "$work/notes" || { cat "$work/notes"; fail "no note on 231"; }
check "$work/sets"
cp "$work/sets/pdfsets.index" "$work/index.first"
bash "$examples/make-demo-sets.sh" "$mkset" "$work/sets" >/dev/null 2>&1
check "$work/sets"
cmp "$work/sets/pdfsets.index" "$work/index.first" || fail "a second run changed the index"

# cmake --install into a prefix whose sets directory holds the same.
prepare "$work/prefix/share/kelvor/pdfsets"
cmake --install "$build" --prefix "$work/prefix" >/dev/null 2>"$work/notes"
check "$work/prefix/share/kelvor/pdfsets"
echo "demo sets beside a user's files: ok"
