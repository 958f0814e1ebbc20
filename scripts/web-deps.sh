#!/usr/bin/env bash
# Builds the web build's third-party libraries with emscripten from Debian's source packages,
# at the versions Debian 12 ships (docs/web.md):
#
#   Bullet 3.24     BulletDynamics, BulletCollision, LinearMath (static, single precision)
#   SDL2 2.26.5     its sources: the game's CMake compiles the emscripten drivers with SDL's own
#                   SDL_config_emscripten.h (cmake/WebDependencies.cmake), as emscripten's SDL2
#                   port does; SDL's CMake would spend some 2 minutes on 318 configure checks
#   Dear ImGui 1.86 its sources (the game's CMake compiles them, as Debian's -dev package does)
#   SQLite 3.40.1   the one-file amalgamation made from Debian's source tree (the game compiles it)
#
# Header-only libraries (nlohmann-json, glm, CLI11, stb) come from their Debian -dev packages:
# only their own folders of /usr/include are put on the include path, never /usr/include itself,
# which holds the machine's C library headers.
#
#   scripts/web-deps.sh          prints the path of the CMake file that names them all
#
# Everything goes into .cache/web-deps/<versions>/ (or $TS_WEB_DEPS), ignored by git; a
# library once built there is not built again. Nothing is downloaded but Debian's sources.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
# The upstream versions of Debian 12's packages: the desktop build links Debian's own builds of
# the same releases.
BULLET=3.24 SDL2=2.26.5 IMGUI=1.86 SQLITE=3.40.1
JOBS="${JOBS:-$(nproc)}"

die() {
  echo "web-deps: $*" >&2
  exit 1
}
command -v emcmake >/dev/null || die "emscripten is missing (scripts/install-deps.sh --web)"
# Where `node` is not Debian's own, emscripten's tools find their modules only through this.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

emversion="$(emcc -dumpversion 2>/dev/null || true)"
[ -n "$emversion" ] || die "emcc does not run"
root="${TS_WEB_DEPS:-$repo/.cache/web-deps}/emscripten-$emversion"
mkdir -p "$root"

mapfile -t trees < <("$repo/scripts/debian-sources.sh" "bullet=$BULLET" "libsdl2=$SDL2" \
  "imgui=$IMGUI" "sqlite3=$SQLITE")
[ ${#trees[@]} -eq 4 ] || die "could not fetch the source packages"
bullet_src="${trees[0]}" sdl_src="${trees[1]}" imgui_src="${trees[2]}" sqlite_src="${trees[3]}"
# Named after the Debian versions, so a new Debian revision builds afresh.
version_of() { basename "$(dirname "$1")"; }

# Compiles go through ccache when it is there, as the desktop build's do.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

log_of() { echo "$root/$1.log"; }
run_logged() {
  local name="$1"
  shift
  if ! "$@" >>"$(log_of "$name")" 2>&1; then
    tail -n 40 "$(log_of "$name")" >&2
    die "building $name failed (whole log: $(log_of "$name"))"
  fi
}

# ---- Bullet: the three libraries the game links, as Debian builds them (single precision) ----
bullet="$root/$(version_of "$bullet_src")"
if [ ! -f "$bullet/.built" ]; then
  echo "web-deps: building $(version_of "$bullet_src") with emscripten" >&2
  rm -rf "$bullet" && mkdir -p "$bullet"
  run_logged bullet emcmake cmake -S "$bullet_src" -B "$bullet/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$bullet" -DUSE_DOUBLE_PRECISION=OFF -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON \
    -DUSE_GRAPHICAL_BENCHMARK=OFF "${launcher[@]}"
  run_logged bullet cmake --build "$bullet/build" -j "$JOBS" --target BulletDynamics \
    BulletCollision LinearMath
  # The libraries, and the headers laid out as Debian's package lays them (include/bullet).
  mkdir -p "$bullet/lib" "$bullet/include/bullet"
  for lib in BulletDynamics BulletCollision LinearMath; do
    cp "$bullet/build/src/$lib/lib$lib.a" "$bullet/lib/"
  done
  (cd "$bullet_src/src" && find . -maxdepth 1 -name '*.h' -exec cp {} "$bullet/include/bullet/" \; &&
    find BulletDynamics BulletCollision LinearMath -name '*.h' \
      -exec cp --parents {} "$bullet/include/bullet/" \;)
  rm -rf "$bullet/build"
  touch "$bullet/.built"
fi

# ---- SQLite: the amalgamation, made by the source tree's own tools (native C and tclsh) ----
sqlite="$root/$(version_of "$sqlite_src")"
if [ ! -f "$sqlite/.built" ]; then
  command -v tclsh >/dev/null || die "tclsh is missing: SQLite makes its one-file source with it"
  echo "web-deps: making the $(version_of "$sqlite_src") amalgamation" >&2
  rm -rf "$sqlite" && mkdir -p "$sqlite/build"
  (cd "$sqlite/build" && run_logged sqlite "$sqlite_src/configure" --disable-tcl \
    --disable-readline --disable-shared) || exit 1
  run_logged sqlite make -C "$sqlite/build" sqlite3.c
  cp "$sqlite/build/sqlite3.c" "$sqlite/build/sqlite3.h" "$sqlite/"
  rm -rf "$sqlite/build"
  touch "$sqlite/.built"
fi

# ---- header-only libraries from Debian's -dev packages ----
headers="$root/include"
mkdir -p "$headers"
for d in nlohmann glm CLI stb; do
  [ -d "/usr/include/$d" ] || die "/usr/include/$d is missing (its Debian -dev package)"
  ln -sfn "/usr/include/$d" "$headers/$d"
done
# OpenAL's extension headers (EFX) from libopenal-dev, beside emscripten's own al.h and alc.h,
# which they include by their plain names. Emscripten's OpenAL offers no EFX, so the game's
# sound plays without its filters there (it says so once).
sysroot_al="$(dirname "$(command -v emcc)")/../share/emscripten/cache/sysroot/include/AL"
[ -f "$sysroot_al/al.h" ] || sysroot_al="$(em-config EMSCRIPTEN_ROOT)/cache/sysroot/include/AL"
mkdir -p "$headers/AL"
for h in al.h alc.h; do ln -sfn "$sysroot_al/$h" "$headers/AL/$h"; done
for h in alext.h efx.h; do
  [ -f "/usr/include/AL/$h" ] || die "/usr/include/AL/$h is missing (libopenal-dev)"
  ln -sfn "/usr/include/AL/$h" "$headers/AL/$h"
done

cat >"$root/deps.cmake.tmp" <<EOF
# Written by scripts/web-deps.sh: where the web build finds its libraries.
set(TS_WEB_BULLET_DIR "$bullet")
set(TS_WEB_SDL2_DIR "$sdl_src")
set(TS_WEB_IMGUI_DIR "$imgui_src")
set(TS_WEB_SQLITE_DIR "$sqlite")
set(TS_WEB_HEADERS_DIR "$headers")
EOF
mv "$root/deps.cmake.tmp" "$root/deps.cmake"
echo "$root/deps.cmake"
