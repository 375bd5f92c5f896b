# Shared by scripts/run and scripts/test: install what is missing, configure, build.
# shellcheck shell=bash

HALVEX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian 12 packages that building, running and testing need.
HALVEX_PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev
  zlib1g-dev ffmpeg libmediainfo0v5
  xvfb xauth fonts-dejavu-core dbus-daemon
  dpkg-dev file lintian desktop-file-utils appstream bash-completion man-db
  openssh-server openssh-client rsync parallel
)

# What the fuzz preset adds (clang 14 with its libFuzzer and sanitizer run-time libraries).
HALVEX_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)

die() { echo "halvex: $*" >&2; exit 1; }

missing_packages() {
  local p
  for p in "${HALVEX_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

ensure_packages() {
  command -v dpkg-query >/dev/null || die "this script needs a Debian system (dpkg-query not found)"
  local missing
  mapfile -t missing < <(missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "halvex: installing missing packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || die "missing packages (${missing[*]}), and not root and no sudo to install them"
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq || die "apt-get update failed; is the package archive reachable?"
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    || die "could not install: ${missing[*]} (see the apt-get messages above)"
}

# configure_and_build PRESET [TARGET...]: incremental, so a second run only rebuilds what changed.
configure_and_build() {
  local preset=$1; shift
  cd "$HALVEX_ROOT" || die "cannot enter $HALVEX_ROOT"
  if [ ! -f "build/$preset/build.ninja" ]; then
    cmake --preset "$preset" || die "configuring failed"
  fi
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build --preset "$preset" "${targets[@]}" || die "building failed"
}

# build_package: the Debian package from the release build, checked by lintian (errors fail, warnings
# are printed). The tests unpack the newest package in build/package.
build_package() {
  configure_and_build release halvex halvex-cli halvex_compressed_docs
  rm -f "$HALVEX_ROOT"/build/package/halvex_*.deb
  (cd "$HALVEX_ROOT/build/release" && cpack -G DEB) >/dev/null || die "cpack failed"
  local deb
  deb=$(ls "$HALVEX_ROOT"/build/package/halvex_*.deb) || die "cpack made no package"
  echo "halvex: built $deb"
  lintian --fail-on error "$deb" \
    || die "lintian found errors in $deb"
}
