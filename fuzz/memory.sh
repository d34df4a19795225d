#!/usr/bin/env bash
# Peak heap of `bitfield-expand expand FILE` (valgrind massif) for inputs that
# double in size: many fields, deep types, deep groups, long literals. Linear
# growth shows as a peak that doubles with the input.
#
#   fuzz/memory.sh [BITFIELD_EXPAND]   (default: target/memory-build/bitfield-expand, built in Release)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tool=${1:-}
if [[ -z $tool ]]; then
  build=$root/target/memory-build
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF >/dev/null
  cmake --build "$build" --target bitfield-expand >/dev/null
  tool=$build/bitfield-expand
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

repeat() { awk -v s="$1" -v n="$2" 'BEGIN { for (i = 0; i < n; i++) printf "%s", s }'; }
fields() {
  echo "pub struct Big(pub u64): Debug, FromRaw, IntoRaw, DerefRaw {"
  awk -v n="$1" 'BEGIN {
    split(": u8 @ 0..4|: bool @ 4|: u8 [read_only] @ 5..=7|: u16 [try_get u16] @ 8; 4|: u64 @ ..|: u8 [get u8, set u8] @ 1|: u8 [write_only] @ 2..3|: u8 [unsafe_both u8] @ 0..=1", f, "|")
    for (i = 0; i < n; i++) printf "    pub f%d%s,\n", i, f[i % 8 + 1]
  }'
  echo "}"
}

measure() {
  local name=$1 file=$2
  valgrind --tool=massif --massif-out-file="$work/massif.out" "$tool" expand "$file" >"$work/out.txt" 2>/dev/null || true
  local peak
  peak=$(sed -n 's/^mem_heap_B=//p' "$work/massif.out" | sort -n | tail -1)
  printf '%-28s input %10d B   output %10d B   peak heap %11d B\n' "$name" "$(stat -c %s "$file")" \
    "$(stat -c %s "$work/out.txt")" "$peak"
}

for n in 1000 2000 4000 8000 16000; do
  fields "$n" >"$work/in.rs"; measure "fields $n" "$work/in.rs"
done
for d in 25000 50000 100000 200000; do
  { echo -n "struct A(u32) { a: "; repeat "&" "$d"; echo "u8 @ 0 }"; } >"$work/in.rs"; measure "references $d deep" "$work/in.rs"
  { echo -n "struct A(u32) { a: "; repeat "Option<" "$d"; echo -n "u8"; repeat ">" "$d"; echo " @ 0 }"; } >"$work/in.rs"
  measure "generics $d deep" "$work/in.rs"
  { echo -n "#[a"; repeat "(" "$d"; repeat ")" "$d"; echo "] struct A(u32) { a: u8 @ 0 }"; } >"$work/in.rs"
  measure "attribute group $d deep" "$work/in.rs"
done
for m in 1 2 4 8; do
  { echo -n 'struct A(u32) { a: u8 @ "'; repeat "xxxxxxxxxxxxxxxx" $((m << 16)); echo '" }'; } >"$work/in.rs"
  measure "string literal ${m} MiB" "$work/in.rs"
done
