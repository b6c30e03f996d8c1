#!/usr/bin/env bash
# Installs, with apt-get, whatever the build, the tests or a run need and the machine lacks.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libfreetype-dev libfontconfig-dev libpng-dev libpixman-1-dev libglib2.0-dev
  libgtest-dev libgmock-dev libbenchmark-dev locales
  libxdamage-dev libxtst-dev suckless-tools
  fonts-wine fonts-dejavu-core
  libharfbuzz-dev libfribidi-dev fonts-lohit-deva fonts-vlgothic fonts-symbola
  g++-mingw-w64-x86-64
  xvfb xauth xdotool
  dbus-daemon libdbus-1-3
  wine wine64
  clang libclang-rt-14-dev llvm
)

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
