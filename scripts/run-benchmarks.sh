#!/usr/bin/env bash
# Runs every benchmark binary the build produced.
set -euo pipefail
build=${1:-build}
shopt -s nullglob
status=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 || status=1
done
exit $status
