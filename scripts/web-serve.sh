#!/usr/bin/env bash
# Serves the web build (build-web/, `make web`) on http://127.0.0.1:${TS_WEB_PORT:-8080} for a
# local browser (`make serve`): Python's own server, which gives .wasm its MIME type. Only this
# machine can reach it.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
port="${TS_WEB_PORT:-8080}"
[ -f "$repo/build-web/trapspeed.html" ] || {
  echo "web: no build-web/trapspeed.html yet: run make web first" >&2
  exit 1
}
echo "web: serving build-web on http://127.0.0.1:$port (Ctrl-C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$repo/build-web"
