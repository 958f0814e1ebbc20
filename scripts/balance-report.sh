#!/usr/bin/env bash
# Regenerates the balance report in docs/: the plot docs/balance.svg and, in docs/balance.md,
# everything below the line "<!-- report -->" (the table and the summaries of
# `trapspeed balance` with its default grid). Run from anywhere after a build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TRAPSPEED:-$root/build/src/app/trapspeed}
doc=$root/docs/balance.md
marker='<!-- report -->'
grep -qxF "$marker" "$doc" || { echo "balance-report: no line \"$marker\" in $doc" >&2; exit 1; }
report=$(mktemp)
trap 'rm -f "$report" "$report.md"' EXIT
"$bin" --assets "$root/assets" balance --plot "$root/docs/balance.svg" "$@" >"$report"
{
  sed "/^$marker\$/q" "$doc"
  echo
  echo '![Finish speed against engine level per car and level; the fresh players'"'"' way up the ladder](balance.svg)'
  echo
  echo '```'
  cat "$report"
  echo '```'
} >"$report.md"
mv "$report.md" "$doc"
