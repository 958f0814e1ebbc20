#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Not root: prints the exact command to run and stops.
#
#   scripts/install-deps.sh          what `make test` needs
#   scripts/install-deps.sh --fuzz   also clang with libFuzzer and the sanitizer runtimes
#                                    (`make fuzz`)
#   scripts/install-deps.sh --web    also what the web build and its browser tests need (`make
#                                    web`, docs/web.md): emscripten, Debian's source tools,
#                                    OpenAL's extension headers, chromium and Node for emscripten
#   scripts/install-deps.sh --list   prints the packages `make test` needs, one a line
set -euo pipefail
# libopengl0: the front-end opens libOpenGL.so.0 at run time, and no -dev package here depends on
# it (`scripts/runtime-libraries.sh`, a ctest, checks every library a windowed run opens).
# python3: the scene generator, whose check and the adding-content walk-through are tests.
# dpkg-dev: dpkg-source unpacks Debian's Bullet source, which optimised builds link in
# (cmake/Bullet.cmake); libbullet-dev names the release and is the fallback without a network.
PKGS=(g++ cmake ninja-build pkg-config make dpkg-dev libbullet-dev libsdl2-dev libopenal-dev libsqlite3-dev
  nlohmann-json3-dev libcli11-dev libglm-dev libgtest-dev libgmock-dev libbenchmark-dev
  libimgui-dev libstb-dev fonts-dejavu-core xvfb xauth libopengl0 python3)
if [ "${1:-}" = "--fuzz" ]; then
  PKGS+=(clang libclang-rt-14-dev llvm)
fi
# The web build: emscripten (which brings clang, lld, binaryen and Node), dpkg-dev to unpack
# Debian's source packages, tcl for SQLite's one-file source, libopenal-dev's EFX headers (already
# above), Python for `make serve` and the browser tests, and the browser itself.
WEB_PKGS=(emscripten dpkg-dev tcl python3 chromium)
if [ "${1:-}" = "--web" ]; then
  PKGS+=("${WEB_PKGS[@]}")
fi
if [ "${1:-}" = "--web-check" ]; then
  # Exit 0 when the web build's tools are all installed (make test then runs the browser tests).
  for p in "${WEB_PKGS[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || exit 1
  done
  exit 0
fi
if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${PKGS[@]}"
  exit 0
fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
line="apt-get install -y ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "trapspeed: missing packages; run as root:" >&2
  echo "  $line" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
$line -qq
