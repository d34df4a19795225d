#!/usr/bin/env bash
# Groups crash artifacts by what failed: reruns TARGET on each file and keeps
# the failed check (with its detail line) or the sanitizer's summary.
#
#   fuzz/triage.sh TARGET_BINARY ARTIFACT...
set -uo pipefail
if [[ $# -lt 2 ]]; then
  echo "usage: $0 TARGET_BINARY ARTIFACT..." >&2
  exit 2
fi
target=$1
shift
for artifact in "$@"; do
  out=$("$target" "$artifact" 2>&1)
  key=$(printf '%s\n' "$out" | grep -m1 -A2 '==== fuzz check failed' | grep -v '^printed:' | head -2 | tr '\n' ' ')
  if [[ -z $key ]]; then key=$(printf '%s\n' "$out" | grep -m1 -E '^SUMMARY|ERROR: ' ); fi
  if [[ -z $key ]]; then key="no failure on rerun"; fi
  printf '%s\t%s\n' "${key:0:200}" "$artifact"
done | sort | awk -F'\t' '{ if ($1 != last) { if (n) print n "\t" last "\t" first; last = $1; first = $2; n = 0 } n++ } END { if (n) print n "\t" last "\t" first }'
