#!/usr/bin/env bash
# The web build's browser tests (tests/web/browser_test.py): builds build-web/ and plays it in
# headless Chromium.
#
#   scripts/web-test.sh [--if-installed] [DESKTOP_TRAPSPEED]
#
# --if-installed (what `make test` passes): when the web build's tools are not installed, say
# so and succeed; `scripts/install-deps.sh --web` (or `make web-test`) installs them.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cd "$repo"
if [ "${1:-}" = "--if-installed" ]; then
  shift
  if ! scripts/install-deps.sh --web-check; then
    echo "web: browser tests skipped: the web build's tools (emscripten, chromium …) are not" \
      "installed; scripts/install-deps.sh --web installs them, make web-test runs them"
    exit 0
  fi
fi
desktop="${1:-build/src/app/trapspeed}"
scripts/web-build.sh
exec python3 tests/web/browser_test.py "$desktop" build-web/test-shots
