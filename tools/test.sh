#!/usr/bin/env bash
# The whole check: installs what is missing, builds, runs every test, and compiles the Windows
# build with mingw-w64, whose programs the end-to-end tests then run under Wine beside the host
# build's and compare. The tests include a replay of every fuzz corpus (fuzz/corpus/). Where clang
# is installed, the suite runs once more built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
# Our own builds are warning-free on gcc, clang and mingw-w64: here a warning fails.
tools/build.sh -DTARVEL_WERROR=ON

# The Windows build must keep compiling against the real headers.
cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTARVEL_WERROR=ON >/dev/null
cmake --build build/windows

# Any report of a sanitizer fails its test; the Wine comparison is left to the ordinary build.
if command -v clang++ >/dev/null; then
  CC=clang CXX=clang++ cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVEL_SANITIZE=ON -DTARVEL_WERROR=ON >/dev/null
  cmake --build build/sanitize
  # Whole stacks for every allocation, so that the leaks of system libraries are known by name.
  (cd build/sanitize && ASAN_OPTIONS=fast_unwind_on_malloc=0 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$PWD/../../tests/lsan.supp" TARVEL_VIDEO=headless \
    ctest --output-on-failure -j "$(nproc)" -E WineComparison)
fi

export TARVEL_WINDOWS_BIN_DIR="$PWD/build/windows/bin"
cd build/host
TARVEL_VIDEO=headless ctest --output-on-failure -j "$(nproc)"
