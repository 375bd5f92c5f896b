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

# build_package: the Debian packages halvex and halvex-cli from the release build (with Debian's hardening
# flags), checked by lintian: errors and hardening tags fail, other warnings are printed. The tests unpack
# the newest packages in build/package.
build_package() {
  cd "$HALVEX_ROOT" || die "cannot enter $HALVEX_ROOT"
  # Configured again each time, so that a build folder made before the preset's flags gets them.
  cmake --preset release >/dev/null || die "configuring failed"
  configure_and_build release halvex halvex-cli halvex_compressed_docs
  rm -f "$HALVEX_ROOT"/build/package/halvex_*.deb "$HALVEX_ROOT"/build/package/halvex-cli_*.deb
  (cd "$HALVEX_ROOT/build/release" && cpack -G DEB) >/dev/null || die "cpack failed"
  local debs=() deb report
  mapfile -t debs < <(ls "$HALVEX_ROOT"/build/package/halvex_*.deb "$HALVEX_ROOT"/build/package/halvex-cli_*.deb 2>/dev/null)
  [ ${#debs[@]} -eq 2 ] || die "cpack did not make the two packages halvex and halvex-cli"
  for deb in "${debs[@]}"; do
    echo "halvex: built $deb"
    report=$(lintian --fail-on error --display-info "$deb") || { printf '%s\n' "$report"; die "lintian found errors in $deb"; }
    [ -z "$report" ] || printf '%s\n' "$report"
    if grep -q 'hardening-' <<<"$report"; then
      die "lintian found binaries without Debian's hardening in $deb"
    fi
  done
}
