#!/usr/bin/env bash
# Runs every benchmark binary the build produced: three repetitions each, reporting the
# medians (the machine may be shared, so ratios are only compared within one run).
set -euo pipefail
build=${1:-build}
shopt -s nullglob
status=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true ||
    status=1
done
exit $status
