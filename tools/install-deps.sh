#!/usr/bin/env bash
# Installs, with apt-get, whatever the machine lacks of one set of packages:
#   tools/install-deps.sh run    building and running the programs and tools
#   tools/install-deps.sh        everything: also the tests, benchmarks, packaging checks and the
#                                Windows build under Wine
set -euo pipefail

run_packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libxcb1-dev libxcb-shm0-dev libxcb-xinput-dev libxkbcommon-x11-dev
  libwayland-dev wayland-protocols libxkbcommon-dev libfreetype-dev libfontconfig-dev libpng-dev libglib2.0-dev libharfbuzz-dev libfribidi-dev
  librsvg2-dev
  fonts-wine fonts-dejavu-core
  fonts-lohit-deva fonts-lohit-beng-bengali fonts-lohit-taml fonts-tlwg-loma-ttf fonts-wqy-microhei fonts-symbola
  libdbus-1-3 libharfbuzz0b libfribidi0
  libegl-mesa0 libgl1-mesa-dri
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev locales
  libxdamage-dev libxtst-dev suckless-tools
  fonts-vlgothic
  g++-mingw-w64-x86-64
  xvfb xauth xdotool openbox x11-utils
  weston libweston-10-dev x11-apps
  dbus-daemon
  file desktop-file-utils appstream lintian debhelper devscripts x11-utils
  wine wine64
  clang libclang-rt-14-dev llvm
)

case "${1:-all}" in
  run) packages=("${run_packages[@]}") ;;
  all) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: tools/install-deps.sh [run]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
# Quiet unless something fails: Wine alone unpacks some hundred packages.
log=$(mktemp)
if ! { "${sudo[@]}" apt-get update -qq && "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
  > "$log" 2>&1; then
  cat "$log"
  rm -f "$log"
  exit 1
fi
rm -f "$log"
