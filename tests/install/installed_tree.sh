#!/usr/bin/env bash
# Installs the build tree into a fresh prefix, moves it, and builds two
# consumers against the moved tree: one through pkg-config with a plain
# compiler command, one through find_package(kelvor). Both run against a set
# written by the installed kelvor-mkset; the library must find its moved
# prefix itself (no KELVOR_PREFIX).
# Arguments: the build directory, the source directory of this test.
set -euo pipefail
build=$1
here=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset KELVOR_PREFIX KELVOR_PDFSETS_PATH

cmake --install "$build" --prefix "$work/first" >/dev/null
mv "$work/first" "$work/moved"
prefix="$work/moved"
libdir=$(dirname "$(find "$prefix" -name 'libkelvor.so' | head -1)")

for f in include/kelvor/kelvor.h include/kelvor/kelvor.hpp bin/kelvor-mkset bin/kelvor-table \
         share/kelvor/pdfsets/pdfsets.index; do
  [ -e "$prefix/$f" ] || { echo "missing $f"; exit 1; }
done
[ -L "$libdir/libkelvor.so" ] || { echo "no libkelvor.so link"; exit 1; }
ls "$libdir"/libkelvor.so.0 >/dev/null

set_file="$work/h1.set"
"$prefix/bin/kelvor-mkset" h1 "$set_file" --members=1
"$prefix/bin/kelvor-table" "$set_file" 1 >/dev/null

# pkg-config with the moved tree
export PKG_CONFIG_PATH="$libdir/pkgconfig"
cc -o "$work/pc_consumer" "$here/consumer.c" $(pkg-config --cflags --libs kelvor) \
   -Wl,-rpath,"$(pkg-config --variable=libdir kelvor)"
"$work/pc_consumer" "$set_file" > "$work/pc.out"
grep -q '^alphas 0\.1' "$work/pc.out" || { cat "$work/pc.out"; exit 1; }

# find_package with the moved tree
cmake -S "$here/consumer-cmake" -B "$work/cm" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_BUILD_RPATH="$libdir" >/dev/null
cmake --build "$work/cm" >/dev/null
"$work/cm/consumer_c" "$set_file" > "$work/cm.out"
cmp "$work/pc.out" "$work/cm.out"
found=$("$work/cm/consumer_cxx")
[ "$found" = "$prefix" ] || { echo "the library found prefix '$found', not '$prefix'"; exit 1; }
echo "installed tree: ok"
