#!/usr/bin/env bash
# Runs every benchmark binary the build produced: three repetitions each, reporting the
# medians (the machine may be shared, so ratios are only compared within one run), then the
# window's frame against one full-screen pass at both qualities (under Xvfb when there is no
# display), and ends with every summary line, one per figure, together.
set -euo pipefail
build=${1:-build}
shopt -s nullglob
status=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true |
    tee -a "$log" || status=1
done
# The window: Level1 at 1280 x 720, each quality against one full-screen lit pass of the same
# size; the software rasteriser on one thread, so the figures do not depend on the machine's
# other work as much.
trapspeed="$build/src/app/trapspeed"
if [ -x "$trapspeed" ]; then
  run=()
  if [ -z "${DISPLAY:-}" ]; then
    if command -v xvfb-run >/dev/null; then run=(xvfb-run -a); else run=(); fi
  fi
  if [ -n "${DISPLAY:-}" ] || [ ${#run[@]} -gt 0 ]; then
    data=$(mktemp -d)
    for quality in high low; do
      goal=$([ "$quality" = high ] && echo 4 || echo 2)
      echo "== window frame, $quality"
      if out=$(LP_NUM_THREADS=1 "${run[@]}" "$trapspeed" --data-dir "$data" play --quiet --mute \
        --scene Level1 --width 1280 --height 720 --quality "$quality" --bench-frames 300 2>&1); then
        echo "$out"
        echo "$out" | sed -n "s/^frame: \(.*\)$/window frame ($quality): \1 (goal $goal)/p" >>"$log"
      else
        echo "$out"
        status=1
      fi
    done
    rm -rf "$data"
  else
    echo "== window frame: no display and no xvfb-run, not measured"
  fi
fi
echo "== summary"
grep -E '^(car step|physics step|headless drive|Level1 demo|Level1 run|first frame|window frame)' \
  "$log" || true
exit $status
