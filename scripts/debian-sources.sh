#!/usr/bin/env bash
# Fetches and unpacks Debian source packages into a cache folder of the project's own, for
# builds of third-party libraries that Debian ships only as native binaries (the web build's
# Bullet, SDL2, Dear ImGui and SQLite; a static Bullet for the native build).
#
#   scripts/debian-sources.sh PACKAGE=UPSTREAM_VERSION...
#
# Prints one line per package: the folder its source tree was unpacked into, with Debian's
# patches applied. A package is given with the upstream version to pin it to
# ("bullet=3.24"): the newest Debian revision of exactly that upstream version is taken
# ("3.24+dfsg-2"), so a Debian security fix is picked up but another release never is.
#
# The cache folder is $TS_DEBIAN_SOURCES, or .cache/debian-sources in the repository (ignored
# by git). Once a package is unpacked there, nothing is fetched again.
#
# Debian's source lists are made from the machine's own binary lists (deb822 .sources files
# and sources.list) in the cache folder, with apt's state there too: /etc/apt is never
# changed. apt checks every file it fetches against the archive's signed index, and
# dpkg-source checks the tarballs against the .dsc.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
cache="${TS_DEBIAN_SOURCES:-$repo/.cache/debian-sources}"

die() {
  echo "debian-sources: $*" >&2
  exit 1
}

[ $# -gt 0 ] || die "usage: $0 PACKAGE=UPSTREAM_VERSION..."
for tool in apt-get apt-cache dpkg-source dpkg; do
  command -v "$tool" >/dev/null || die "$tool is missing (Debian's apt and dpkg-dev packages)"
done

apt_dir="$cache/apt"
mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" \
  "$cache/downloads" "$cache/src"
# apt's own locks are off (its state lives here, not in /var), so two builds at once (the desktop
# and the web one, or two checkouts sharing TS_DEBIAN_SOURCES) take turns on this folder instead:
# the second waits, then finds the trees the first unpacked.
if command -v flock >/dev/null; then
  exec 9>"$cache/.lock"
  flock 9
fi
A=(-o "Dir::Etc::sourceparts=$apt_dir/sources" -o "Dir::Etc::sourcelist=/dev/null"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "APT::Sandbox::User=$(id -un)"
  -o "Debug::NoLocking=1")

# The deb-src twin of every binary list the machine has.
make_source_lists() {
  local out="$apt_dir/sources/debian-src.sources" list=()
  : >"$out"
  shopt -s nullglob
  for f in /etc/apt/sources.list.d/*.sources; do
    # deb822: a stanza's "Types: deb" becomes "Types: deb-src"; the rest stays.
    sed -E 's/^Types:.*$/Types: deb-src/' "$f" >>"$out"
    printf '\n' >>"$out"
  done
  list=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list)
  for f in "${list[@]}"; do
    [ -f "$f" ] || continue
    sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f"
  done >"$apt_dir/sources/debian-src.list"
  shopt -u nullglob
  grep -q . "$out" "$apt_dir/sources/debian-src.list" ||
    die "no Debian package lists found in /etc/apt to derive source lists from"
}

updated=0
update_lists() {
  [ "$updated" = 1 ] && return
  make_source_lists
  echo "debian-sources: reading Debian's source lists" >&2
  apt-get "${A[@]}" update -qq >&2 || die "apt-get update of the source lists failed"
  updated=1
}

# Newest version of source package $1 whose upstream part is exactly $2.
pick_version() {
  local pkg="$1" upstream="$2"
  apt-cache "${A[@]}" showsrc "$pkg" 2>/dev/null | sed -n 's/^Version: //p' |
    while read -r v; do
      local up="${v#*:}"
      up="${up%-*}"
      # Debian's repacks add "+dfsg", "+ds" … to the upstream version.
      case "$up" in "$upstream" | "$upstream"+*) echo "$v" ;; esac
    done | sort -V | tail -n 1 || true
}

for arg in "$@"; do
  pkg="${arg%%=*}"
  upstream="${arg#*=}"
  [ "$pkg" != "$arg" ] && [ -n "$upstream" ] || die "\"$arg\": give PACKAGE=UPSTREAM_VERSION"
  case "$pkg$upstream" in *[!A-Za-z0-9.+~:-]*) die "\"$arg\": not a package name and version" ;; esac

  # Already unpacked: the cache answers without the network.
  done_dir=""
  for d in "$cache/src/${pkg}_${upstream}"*; do
    [ -f "$d/.unpacked" ] && done_dir="$d"
  done
  if [ -n "$done_dir" ]; then
    cat "$done_dir/.unpacked"
    continue
  fi

  update_lists
  version="$(pick_version "$pkg" "$upstream")"
  if [ -z "$version" ]; then
    have="$(apt-cache "${A[@]}" showsrc "$pkg" 2>/dev/null | sed -n 's/^Version: //p' | tr '\n' ' ')"
    die "no source of $pkg $upstream in Debian's lists (they have: ${have:-none})"
  fi
  echo "debian-sources: fetching $pkg $version" >&2
  (cd "$cache/downloads" && apt-get "${A[@]}" source --download-only -qq "$pkg=$version" >&2) ||
    die "apt-get source $pkg=$version failed"
  noepoch="${version#*:}"
  dsc="$cache/downloads/${pkg}_${noepoch}.dsc"
  [ -f "$dsc" ] || die "apt-get left no $dsc"
  target="$cache/src/${pkg}_${noepoch}"
  rm -rf "$target.tmp" "$target"
  mkdir -p "$target.tmp"
  # dpkg-source checks the tarballs against the .dsc, whose own hash apt checked against the
  # signed index (the .dsc's signature needs Debian's keyring, which a build machine may lack:
  # its warning is dropped).
  if ! (cd "$target.tmp" && dpkg-source -x "$dsc" tree >"$target.log" 2>&1); then
    cat "$target.log" >&2
    die "dpkg-source could not unpack $dsc"
  fi
  mv "$target.tmp" "$target"
  echo "$target/tree" >"$target/.unpacked"
  cat "$target/.unpacked"
done
