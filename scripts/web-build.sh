#!/usr/bin/env bash
# Builds the game for the browser into build-web/ (`make web`): trapspeed.html, trapspeed.js,
# trapspeed.wasm and trapspeed.data (the packed assets). See docs/web.md.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cd "$repo"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
deps="$(scripts/web-deps.sh)"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f build-web/CMakeCache.txt ] || ! grep -q "TS_WEB_DEPS:.*=$deps\$" build-web/CMakeCache.txt; then
  emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DTS_WEB_DEPS="$deps" \
    "${launcher[@]}" >build-web.configure.log 2>&1 || {
    cat build-web.configure.log >&2
    exit 1
  }
  rm -f build-web.configure.log
fi
cmake --build build-web -j "${JOBS:-$(scripts/build-jobs.sh 2048)}" "$@"
