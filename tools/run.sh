#!/usr/bin/env bash
# Installs what is missing, builds, lays out the default device (or the one in TARVEL_DEVICE)
# and starts the launcher on it. Extra arguments go to the launcher ("-system", ...).
# With --import-desktop first, the host's installed applications are added to the device.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh

import=()
if [ "${1:-}" = "--import-desktop" ]; then import=(--import-desktop); shift; fi

device="${TARVEL_DEVICE:-${XDG_DATA_HOME:-$HOME/.local/share}/tarvel/device}"
export TARVEL_DEVICE="$device"

if [ ! -x build/host/bin/tarvel-device ] || [ ! -x build/host/bin/Tarvel.exe ]; then
  echo "The launcher is not built yet; nothing to start."
  exit 0
fi
build/host/bin/tarvel-device "$device" "${import[@]}"
exec "$device/Program Files/Tarvel/Tarvel.exe" "$@"
