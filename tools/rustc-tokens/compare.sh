#!/bin/sh
# Compares `bitfield-expand lex` with the compiler's own tokenization, file by
# file: kind, text, spacing and delimiters of every token tree (positions
# aside). dump.rs is a procedural macro that asks the compiler to tokenize
# each listed file (`str::parse::<TokenStream>` inside the macro) and writes
# the trees in the format of `bitfield-expand lex`.
#
#   tools/rustc-tokens/compare.sh BITFIELD_EXPAND [DIR...]
set -eu
tool=$(realpath "$1")
shift
[ $# -gt 0 ] || set -- /usr/share/cargo/registry
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find "$@" -name '*.rs' -type f | sort > "$work/files"
awk -v w="$work" '{ printf "%s %s/%d.rustc\n", $0, w, NR }' "$work/files" > "$work/list"
rustc --edition 2021 --crate-type proc-macro "$here/dump.rs" -o "$work/libdump.so"
printf 'dump::dump!("%s");\nfn main() {}\n' "$work/list" > "$work/use.rs"
# The compiler reports reserved prefixes of old-edition files as errors but still tokenizes them.
rustc --edition 2021 "$work/use.rs" --extern dump="$work/libdump.so" -o "$work/use" >/dev/null 2>&1 || true
n=0
differ=0
while IFS= read -r file; do
  n=$((n + 1))
  "$tool" lex "$file" 2>/dev/null | sed 's/ [0-9]*:[0-9]*$//' > "$work/mine" || true
  if ! cmp -s "$work/mine" "$work/$n.rustc"; then
    differ=$((differ + 1))
    echo "$file: differs from the compiler:"
    diff "$work/mine" "$work/$n.rustc" | head -5
  fi
done < "$work/files"
echo "$n files, $differ differ from the compiler"
[ "$differ" -eq 0 ]
