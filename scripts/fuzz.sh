#!/usr/bin/env bash
# Runs every fuzz target (built by `make fuzz` into build-fuzz/fuzz/) from corpora seeded with
# the shipped assets and scripts, and prints runs, coverage and crashes per target.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [PARALLEL] [TARGET...]
#
# Defaults: 60 seconds, 2 targets at once, all targets. The corpora grow in build-fuzz/corpus/
# across runs; inputs that crash land in build-fuzz/artifacts/<target>/. Exit 1 when any
# target found a crash, a leak or a timeout.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
PARALLEL=${2:-2}
shift $(( $# > 2 ? 2 : $# ))
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=(script scene car settings ground_materials scene_list wav store replay ghost)
BIN=build-fuzz/fuzz
OUT=build-fuzz

seed() {  # seed <target>: fill build-fuzz/seeds/<target> from the shipped files
  local t=$1 dir=$OUT/seeds/$1
  rm -rf "$dir"; mkdir -p "$dir"
  case $t in
    script) cp assets/Scripts/*.txt "$dir"/
            printf 'frames 1\nclick StartBut\nexpect /objects/Canvas~1Countdown/text "3"\nwait 1\ndump\n' >"$dir/doc.txt"
            printf 'key down up\npointer down\naxis Vertical 1\nframes 3\nload EngineTest2\nframes 1\ncall Canvas/Panel Button.Click\n' >"$dir/input.txt" ;;
    scene) cp assets/Scenes/*.json "$dir"/; cp assets/Cars/*.json "$dir"/ ;;
    car) cp assets/Cars/*.json "$dir"/ ;;
    settings) cp "assets/VTX Assets/VTX_Settings.json" "$dir"/ ;;
    ground_materials) cp "assets/VTX Assets/VTX_GroundMaterials.json" "$dir"/ ;;
    scene_list) cp assets/scenes.json "$dir"/ ;;
    wav) cp assets/Audio/*.wav "$dir"/ ;;
    replay)  # a short recorded run of Level1, by the sanitizer build's own game
      printf 'frames 2\nclick PlayBut\nframes 1\npointer down\nframes 20\nkey down up\nframes 2\n' >"$dir/run.txt"
      "$OUT/src/app/trapspeed" --data-dir "$dir/data" --assets assets --seed 3 play --headless \
        --quiet --scene Level1 --script "$dir/run.txt" --record "$dir/run.replay" >/dev/null
      rm -rf "$dir/data" "$dir/run.txt" ;;
    ghost) {
      printf 'trapspeed-ghost 1\nlevel Level1\ncar 1\nfinish 209.5\nstep 0.02\n'
      printf 'part Chassis/Body\nlook carBody 1.8 1.05 4.4 0.5 0.3 0 0.78 0.1 0.08 1 1 1 1\n'
      printf 'part Wheel Models/Pivot_FL/FL\nlook cylinder 1 1 1 0.34 0.24 20 0.12 0.12 0.13 1 1 1 1\n'
      printf 'samples 2\np 0 0.5 10 1 0 0 0 -0.8 0.34 11.3 1 0 0 0\np 0 0.5 10.2 1 0 0 0 -0.8 0.34 11.5 0.99 0.1 0 0\n'
    } >"$dir/track.ghost" ;;
    store) python3 - "$dir" <<'PY'
import sqlite3, sys, os
d = sys.argv[1]
for name, rows in [("game.db", [("Cash", 1, 1500, None), ("engineTorque", 2, 1145569280, 810.0),
                                ("levelreach", 1, 3, None)]),
                   ("odd.db", [("hand", 2, None, 0.5), ("big", 1, 1 << 40, None)])]:
    c = sqlite3.connect(os.path.join(d, name))
    c.execute("PRAGMA page_size = 512")
    c.execute("CREATE TABLE progress (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
              "int_value INTEGER, real_value REAL)")
    c.executemany("INSERT INTO progress VALUES (?, ?, ?, ?)", rows)
    c.commit(); c.close()
PY
    ;;
  esac
}

run() {  # run <target>: one campaign, its summary line on stdout
  local t=$1 log=$OUT/logs/$1.log max_len=65536
  mkdir -p "$OUT/corpus/$t" "$OUT/artifacts/$t" "$OUT/logs"
  [ "$t" = wav ] && max_len=131072
  local rc=0
  "$BIN/fuzz_$t" -max_total_time="$SECONDS_EACH" -max_len=$max_len -timeout=20 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$OUT/artifacts/$t/" \
    "$OUT/corpus/$t" "$OUT/seeds/$t" >"$log" 2>&1 || rc=$?
  local runs cov crashes
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo "?")
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+' || echo "?")
  crashes=$(find "$OUT/artifacts/$t" -type f | wc -l)
  echo "fuzz_$t: ${runs} runs, coverage ${cov} edges, ${crashes} crash/leak/timeout inputs (exit $rc, log $log)"
  [ "$rc" -eq 0 ] && [ "$crashes" -eq 0 ]
}

for t in "${TARGETS[@]}"; do
  [ -x "$BIN/fuzz_$t" ] || { echo "fuzz: $BIN/fuzz_$t is missing; run make fuzz" >&2; exit 2; }
  seed "$t"
done
export -f run
export BIN OUT SECONDS_EACH
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
status=0
printf '%s\n' "${TARGETS[@]}" | xargs -P "$PARALLEL" -I{} bash -c 'run {}' || status=1
exit $status
