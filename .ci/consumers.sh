#!/usr/bin/env bash
# Consumers of the installed tree, as users build them: the build installed
# into a fresh prefix that is then moved, so the library must find its new
# place by itself (no KELVOR_PREFIX), and against the moved tree
# - every installed C header alone, and kelvor.hpp, compiled in each mode of
#   the table below (GCC, and clang where it is installed);
# - tests/consumers/consumer.c and consumer.cpp built in each mode through
#   pkg-config with a plain compiler command, and again through
#   find_package(kelvor), all run on the installed demo sets: every one must
#   print the same answers;
# - the example programs built from examples/ with the installed headers
#   alone, run on the installed sets: each prints what the build's own prints.
#
# Usage: .ci/consumers.sh [BUILD_DIR]   (default: build, the default preset's)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build=$(cd "${1:-build}" && pwd)

# The modes: the C headers in every one, kelvor.hpp from C++17 on.
c_modes=(c99 c11)
cxx_modes=(c++11 c++14 c++17 c++20)
hpp_modes=(c++17 c++20)
flags=(-Wall -Wextra -pedantic -Werror)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset KELVOR_PREFIX KELVOR_PDFSETS_PATH
fail() { echo "consumers: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/staged" >/dev/null
mv "$work/staged" "$work/kelvor"
prefix=$work/kelvor
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
libdir=$(pkg-config --variable=libdir kelvor)
[[ $libdir -ef $prefix/lib ]] || fail "pkg-config names libdir $libdir, not the moved tree's"
sets=$prefix/share/kelvor/pdfsets
set_name=MRST2006nnlo.QXgrid
set_number=20200
[[ -f $sets/$set_name ]] || set_name=$(awk '$1 == "20201" { print $2 }' "$sets/pdfsets.index")
[[ -n $set_name ]] || fail "the installed sets directory has no set to read"

# 1. Each header alone, in each mode.
compilers=("gcc g++")
command -v clang >/dev/null && command -v clang++ >/dev/null && compilers+=("clang clang++")
checked=0
for pair in "${compilers[@]}"; do
  read -r cc cxx <<<"$pair"
  for header in "$prefix"/include/kelvor/*.h "$prefix"/include/kelvor/kelvor.hpp; do
    name=kelvor/${header##*/}
    if [[ $name == *.hpp ]]; then
      runs=("${hpp_modes[@]/#/$cxx }")
    else
      runs=("${c_modes[@]/#/$cc }" "${cxx_modes[@]/#/$cxx }")
    fi
    for run in "${runs[@]}"; do
      read -r compiler mode <<<"$run"
      language=c
      [[ $compiler == "$cxx" ]] && language=c++
      printf '#include <%s>\n#include <%s>\nint main(void) { return 0; }\n' "$name" "$name" |
        "$compiler" -x "$language" -std="$mode" "${flags[@]}" -fsyntax-only \
          -I"$prefix/include" - || fail "$name does not compile as $mode with $compiler"
      checked=$((checked + 1))
    done
  done
done
echo "headers: $checked compilations (each header alone and included twice), all clean"

# 2. The consumers through pkg-config, in each mode.
expected=""
check_output() {  # check_output PROGRAM WHAT: runs it; its answers must be the first ones
  local out
  out=$("$1" "$set_name" "$set_number" 2>"$work/stderr") || { cat "$work/stderr"; fail "$2 failed"; }
  if [[ -z $expected ]]; then
    expected=$out
  elif [[ $out != "$expected" ]]; then
    printf '%s\n---\n%s\n' "$expected" "$out"
    fail "$2 answers differently"
  fi
}
# shellcheck disable=SC2046
for mode in "${c_modes[@]}"; do
  cc -std="$mode" "${flags[@]}" -o "$work/c_$mode" tests/consumers/consumer.c \
    $(pkg-config --cflags --libs kelvor) -Wl,-rpath,"$libdir"
  check_output "$work/c_$mode" "consumer.c as $mode"
done
# shellcheck disable=SC2046
for mode in "${cxx_modes[@]}"; do
  c++ -std="$mode" "${flags[@]}" -o "$work/cxx_$mode" tests/consumers/consumer.cpp \
    $(pkg-config --cflags --libs kelvor) -Wl,-rpath,"$libdir"
  check_output "$work/cxx_$mode" "consumer.cpp as $mode"
  case $mode in
    c++17) grep -qx "checked: the C++ interface" "$work/stderr" || fail "as $mode the C++ interface was not checked" ;;
    c++20) grep -qx "checked: the batch form over spans" "$work/stderr" || fail "as $mode the spans were not checked" ;;
  esac
done
echo "pkg-config: consumer.c as ${c_modes[*]}, consumer.cpp as ${cxx_modes[*]}: the same answers"

# 3. The consumers through find_package, in each mode and in the default one.
c_standards=$(printf '%s;' "${c_modes[@]#c}")
cxx_standards=$(printf '%s;' "${cxx_modes[@]#c++}")
cmake -S tests/consumers/cmake -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DKELVOR_C_STANDARDS="${c_standards%;}" -DKELVOR_CXX_STANDARDS="${cxx_standards%;}" \
  >"$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log"; fail "the find_package consumers do not configure"; }
cmake --build "$work/cmake-build" >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; fail "the find_package consumers do not build"; }
count=0
for program in "$work"/cmake-build/consumer_*; do
  check_output "$program" "${program##*/} (find_package)"
  count=$((count + 1))
done
((count == ${#c_modes[@]} + ${#cxx_modes[@]} + 1)) || fail "$count find_package consumers, not all"
echo "find_package: $count consumers, the same answers"

# 4. The example programs from the installed headers alone, on the installed
# sets, against the build's own programs on the build's sets.
# shellcheck disable=SC2046
for source in examples/demo_*.cpp; do
  program=$(basename "$source" .cpp)
  [[ -x $build/examples/$program ]] || continue
  c++ -std=c++17 "${flags[@]}" -o "$work/$program" "$source" $(pkg-config --cflags --libs kelvor) \
    -Wl,-rpath,"$libdir"
  # demo_paths prints the paths themselves, which differ between the trees.
  [[ $program == demo_paths ]] && continue
  KELVOR_PREFIX=$build "$build/examples/$program" >"$work/$program.build" 2>&1 || true
  "$work/$program" >"$work/$program.installed" 2>&1 || true
  cmp -s "$work/$program.build" "$work/$program.installed" ||
    { diff "$work/$program.build" "$work/$program.installed" | head; fail "$program prints otherwise against the installed tree"; }
done
[[ $("$work/demo_paths" | head -n 1) == "Prefix path:   $prefix" ]] || fail "demo_paths does not find the moved prefix"
echo "examples: built from the installed headers, print what the build's print"
echo "consumers of the moved install: ok"
