#!/usr/bin/env bash
# Installs what building and running need, builds the programs and tools in Release into
# build/release, and starts the launcher on the default device (or the one in TARVEL_DEVICE)
# through `tarvel`, its home, which lays the device out first and brings the launcher back after
# Settings and after a crash. Extra arguments go to the launcher ("-system", ...). A new device
# holds this machine's applications and follows them; with --import-desktop first, a device laid
# out with --samples (or by an older tool) is brought up to them now, and follows them from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVEL_TESTS=OFF >/dev/null
cmake --build build/release

if [ "${1:-}" = "--import-desktop" ]; then
  shift
  device="${TARVEL_DEVICE:-}"
  if [ -z "$device" ]; then
    data="${XDG_DATA_HOME:-}"
    case "$data" in /*) ;; *) data="$HOME/.local/share" ;; esac
    device="$data/tarvel/device"
  fi
  build/release/bin/tarvel-device "$device" --import-desktop
fi
exec build/release/bin/tarvel "$@"
