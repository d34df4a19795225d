#!/bin/sh
# Lexes, prints and lexes again every Rust file under the given directories
# (default: the crate sources of Debian's librust-*-dev packages), and prints
# `N files, N lexed, N round-tripped`. Exit status 0 when every file round-trips.
#
#   tools/roundtrip.sh [BITFIELD_EXPAND] [DIR...]
set -eu
tool=${1:-build/bitfield-expand}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- /usr/share/cargo/registry
list=$(mktemp)
trap 'rm -f "$list"' EXIT
find "$@" -name '*.rs' -type f | sort > "$list"
# One run over all files, for one summary line.
set -f
IFS='
'
# shellcheck disable=SC2046
"$tool" roundtrip $(cat "$list")
