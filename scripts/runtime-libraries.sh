#!/usr/bin/env bash
# Checks that every shared library a windowed run with sound maps (SDL2, OpenGL, OpenAL Soft and
# whatever they open in turn: the GL driver, X11 and Wayland clients, the sound back-ends) comes
# from a package that `scripts/install-deps.sh` installs, directly or through the Depends of one.
# A library that only an unlisted package brings works on a developer's machine and is missing on
# a fresh one, where the game then aborts with "cannot open ...".
#
#   scripts/runtime-libraries.sh TRAPSPEED ASSETS_DIR
#
# Exit 0 when all are covered, 1 naming each library that is not, 77 when this machine cannot
# tell (no dpkg or no Xvfb).
set -euo pipefail
trapspeed=$1
assets=$2
here=$(cd "$(dirname "$0")" && pwd)

command -v dpkg-query >/dev/null || { echo "skipped: no dpkg here"; exit 77; }
[ -x /usr/bin/xvfb-run ] || { echo "skipped: no xvfb-run here, so no window"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A few frames of a level in a window: the window, GL context, the first drawn frames and the
# sound device are all opened by then. The loader's trace names every object it initialises,
# whether linked or opened later with dlopen.
printf 'frames 20\nscreenshot %s/shot.png\n' "$work" >"$work/run.txt"
# Sanitizer builds: the GL driver and SDL's D-Bus client free their memory only after they are
# unloaded at exit, and the leak checker would blame them; this run is about which files load.
if ! LSAN_OPTIONS=detect_leaks=0 LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/trace" /usr/bin/xvfb-run -a "$trapspeed" \
  --data-dir "$work/store" --assets "$assets" play --scene Level1 --script "$work/run.txt" \
  --quiet >"$work/out" 2>&1; then
  echo "the windowed run failed:"
  tail -n 20 "$work/out"
  exit 1
fi
cat "$work"/trace.* | sed -n 's/.*calling init: \(.*\)$/\1/p' | sort -u >"$work/libs"
[ -s "$work/libs" ] || { echo "the loader's trace names no library"; exit 1; }
grep -q 'libSDL2' "$work/libs" || { echo "the windowed run did not open SDL2"; exit 1; }

# Which package owns each library. Under the merged /usr a file may be registered as /lib/... or
# /usr/lib/..., so each is asked for under both names (one query for all of them).
while read -r lib; do
  [ "$lib" = "$trapspeed" ] && continue
  real=$(readlink -f "$lib")
  for p in "$lib" "${lib#/usr}" "/usr${lib}" "$real" "${real#/usr}" "/usr${real}"; do
    printf '%s\t%s\n' "$lib" "$p"
  done
done <"$work/libs" | awk -F'\t' '!seen[$0]++' >"$work/names"
cut -f2 "$work/names" | sort -u | xargs dpkg-query -S 2>/dev/null |
  sed 's/^\([^:,]*\)[^ ]*: \(.*\)$/\2\t\1/' >"$work/registered" || true
awk -F'\t' 'NR == FNR { owner[$1] = $2; next }
  !($1 in found) { found[$1] = "?"; order[++n] = $1 }
  ($2 in owner) && found[$1] == "?" { found[$1] = owner[$2] }
  END { for (i = 1; i <= n; i++) print order[i] "\t" found[order[i]] }' \
  "$work/registered" "$work/names" >"$work/owners"

# The packages the list installs: each listed package and, transitively, what its Depends and
# Pre-Depends name. An alternative (a | b) counts every installed choice; a virtual package
# counts its installed providers.
"$here/install-deps.sh" --list >"$work/listed"
dpkg-query -W -f='${db:Status-Abbrev}|${Package}|${Provides}|${Depends}, ${Pre-Depends}\n' |
  awk -F'|' '$1 ~ /^ii/' >"$work/installed"
awk -F'|' -v listed="$work/listed" '
  function clean(s) { gsub(/\([^)]*\)/, "", s); gsub(/:[a-z0-9]+/, "", s); gsub(/[ \t]/, "", s); return s }
  {
    pkg = $2; installed[pkg] = 1; deps[pkg] = $4
    n = split($3, prov, ",")
    for (i = 1; i <= n; i++) { v = clean(prov[i]); if (v != "") providers[v] = providers[v] " " pkg }
  }
  END {
    while ((getline p < listed) > 0) if (p != "") { queue[++tail] = p; seen[p] = 1 }
    for (head = 1; head <= tail; head++) {
      p = queue[head]
      if (!(p in installed)) {
        m = split(providers[p], ps, " ")
        for (j = 1; j <= m; j++) if (!(ps[j] in seen)) { seen[ps[j]] = 1; queue[++tail] = ps[j] }
        continue
      }
      n = split(deps[p], d, ",")
      for (i = 1; i <= n; i++) {
        k = split(d[i], alt, "|")
        for (a = 1; a <= k; a++) {
          q = clean(alt[a])
          if (q != "" && !(q in seen)) { seen[q] = 1; queue[++tail] = q }
        }
      }
    }
    for (p in seen) print p
  }' "$work/installed" | sort -u >"$work/closure"

missing=0
while IFS=$'\t' read -r lib owner; do
  if [ "$owner" = "?" ]; then
    echo "not from any Debian package: $lib"
    missing=1
  elif ! grep -qxF "$owner" "$work/closure"; then
    echo "not installed by scripts/install-deps.sh: $lib (package $owner)"
    missing=1
  fi
done <"$work/owners"
if [ $missing -ne 0 ]; then
  echo "add the package to the list in scripts/install-deps.sh (or a package that depends on it)"
  exit 1
fi
echo "all $(wc -l <"$work/owners") libraries of a windowed run come from the package list"
