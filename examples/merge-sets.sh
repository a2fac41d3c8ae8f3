#!/usr/bin/env bash
# Puts sets into a sets directory without touching what others put there.
# Usage: merge-sets.sh [--copy] SRC DIR
#
# SRC holds set files written by kelvor-mkset (others there are passed over)
# and a pdfsets.index of their entries. Each set file goes into DIR (moved, or
# with --copy copied), unless DIR already has a file of that name that
# kelvor-mkset did not write: that one is left as it is, and the set's entries
# are left out. DIR's index keeps every line it has except the entries this
# script added before (they end in the comment "# demo set"); SRC's entries
# follow, each ending in that comment, except those whose numbers overlap an
# entry kept (the numbered-set interface refuses an index with overlaps). Each
# file arrives by a rename within DIR, so a reader sees the old file or the new
# one, never half of one. Notes on what was left out go to standard error.
set -euo pipefail
copy=0
if [[ ${1:-} == --copy ]]; then
  copy=1
  shift
fi
src=${1:?directory of the new sets}
dir=${2:?sets directory}
[[ -f $src/pdfsets.index ]] || { echo "merge-sets.sh: $src has no pdfsets.index" >&2; exit 1; }
mkdir -p "$dir"
tag="# demo set"

written_by_mkset() {  # FILE: true for a set file whose header says kelvor-mkset wrote it
  local found
  found=$(head -n 30 "$1" 2>/dev/null | grep -c '^description: .*written by kelvor-mkset') || true
  ((found > 0))
}

# entry LINE: sets span (FIRST[-LAST]), first, last and file for an index
# entry; false for a comment, an empty line or a line it cannot read (left to
# the library to judge).
entry() {
  local text=${1%%[[:space:]]#*}
  text=${text#"${text%%[![:space:]]*}"}
  text=${text%"${text##*[![:space:]]}"}
  [[ -n $text && $text != \#* ]] || return 1
  span=${text%%[[:space:]]*}
  file=${text#"$span"}
  file=${file#"${file%%[![:space:]]*}"}
  first=${span%%-*}
  last=${span#*-}
  [[ $first =~ ^[0-9]{1,9}$ && $last =~ ^[0-9]{1,9}$ && -n $file ]] || return 1
  first=$((10#$first))
  last=$((10#$last))
}

staged=$(mktemp -d "$dir/.merge-sets.XXXXXX")
trap 'rm -rf "$staged"' EXIT

# The set files.
declare -A placed=()
for path in "$src"/*; do
  name=${path##*/}
  [[ -f $path && $name != pdfsets.index ]] || continue
  written_by_mkset "$path" || continue
  if [[ -e $dir/$name ]] && ! written_by_mkset "$dir/$name"; then
    echo "  $name: left as it is, $dir holds a file of that name that kelvor-mkset did not write" >&2
    continue
  fi
  if ((copy)); then
    cp "$path" "$staged/$name"
    mv -f "$staged/$name" "$dir/$name"
  else
    mv -f "$path" "$dir/$name"
  fi
  placed[$name]=1
done

# The index: the lines kept, then the new entries that fit.
kept_ranges=()
# An index that the demo-set script wrote whole before its entries carried the
# tag begins with this line; its entries are all the script's.
untagged_demo_index="# Set numbers of the example programs: FIRST[-LAST] FILE; numbers"
{
  if [[ -f $dir/pdfsets.index ]]; then
    all_ours=0
    [[ $(head -n 1 "$dir/pdfsets.index") == "$untagged_demo_index" ]] && all_ours=1
    while IFS= read -r line || [[ -n $line ]]; do
      if entry "$line"; then
        ((all_ours)) && continue
        [[ $line == *[[:space:]]"$tag"* ]] && continue
        kept_ranges+=("$first $last")
      fi
      printf '%s\n' "$line"
    done <"$dir/pdfsets.index"
  else
    echo "# The numbered sets: one entry a line, FIRST[-LAST] FILE. Numbers FIRST..LAST"
    echo "# select members 0..LAST-FIRST of FILE, a file in this directory."
  fi
  while IFS= read -r line || [[ -n $line ]]; do
    entry "$line" || continue
    [[ -n ${placed[$file]:-} ]] || continue
    clash=""
    for kept in "${kept_ranges[@]}"; do
      read -r f l <<<"$kept"
      if ((first <= l && f <= last)); then clash="$f-$l"; break; fi
    done
    if [[ -n $clash ]]; then
      echo "  $line: left out of the index, an entry kept there has numbers $clash" >&2
      continue
    fi
    printf '%s %s  %s\n' "$span" "$file" "$tag"
  done <"$src/pdfsets.index"
} >"$staged/pdfsets.index"
mv -f "$staged/pdfsets.index" "$dir/pdfsets.index"
