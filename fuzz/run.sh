#!/usr/bin/env bash
# Builds the fuzz targets and runs each one for a bounded time.
#
#   fuzz/run.sh [SECONDS] [LIBFUZZER_OPTION...]
#
# SECONDS is the time per target (default 20). Further options go to every
# target, e.g. `-fork=8` for a long run on several cores. Inputs found during
# a run, crash artifacts and logs go under target/fuzz/ (FUZZ_WORK_DIR), the
# build under target/fuzz-build/ (FUZZ_BUILD_DIR); fuzz/corpus/ is only read.
# Exits non-zero when a target crashes, leaks, times out or fails a check
# (with -ignore_crashes too: a run that leaves new artifacts fails).
set -euo pipefail

seconds=${1:-20}
if [[ $# -gt 0 ]]; then shift; fi
if ! [[ $seconds =~ ^[0-9]+$ ]]; then
  echo "usage: $0 [SECONDS] [LIBFUZZER_OPTION...]" >&2
  exit 2
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/target/fuzz-build}
work=${FUZZ_WORK_DIR:-$root/target/fuzz}
targets=(${FUZZ_TARGETS:-lex_fuzz macro_fuzz structure_fuzz host_fuzz})

generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S "$root/fuzz" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++}" >/dev/null
cmake --build "$build" --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
  dir=$work/$target
  mkdir -p "$dir/corpus" "$dir/artifacts"
  echo "== $target: ${seconds}s"
  before=$(find "$dir/artifacts" -type f | wc -l)
  # The first corpus directory receives new inputs; the seeds are read only.
  # With -ignore_crashes the fuzzer exits 0 after crashes: new artifacts count.
  if (cd "$dir" && "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -dict="$root/fuzz/rust.dict" -artifact_prefix="$dir/artifacts/" -print_final_stats=1 \
        "$@" "$dir/corpus" "$root/fuzz/corpus" 2>&1 | tee "$dir/last-run.log" | grep -E '^(stat::|==[0-9]+==|SUMMARY|#[0-9]+ *DONE)|fuzz check failed|artifact' ; exit "${PIPESTATUS[0]}") &&
     [[ $(find "$dir/artifacts" -type f | wc -l) -eq $before ]]; then
    echo "== $target: ok"
  else
    echo "== $target: FAILED (log: $dir/last-run.log, artifacts: $dir/artifacts/)" >&2
    status=1
  fi
done
exit $status
