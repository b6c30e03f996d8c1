#!/usr/bin/env bash
# The whole check: installs what is missing, builds, runs every test, and compiles the Windows
# build with mingw-w64, whose programs the end-to-end tests then run under Wine beside the host
# build's and compare. The tests include a replay of every fuzz corpus (fuzz/corpus/).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh

# The Windows build must keep compiling against the real headers.
cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/windows

export TARVEL_WINDOWS_BIN_DIR="$PWD/build/windows/bin"
cd build/host
TARVEL_VIDEO=headless ctest --output-on-failure -j "$(nproc)"
