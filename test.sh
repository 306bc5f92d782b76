#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan, runs every test.
# OZ_BUILD_DIR names the build folder (build/asan by default; a relative name
# is taken from the checkout).
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
build=${OZ_BUILD_DIR:-build/asan}
# The sanitizers' usual optimisation, and line tables for their reports:
# half the compiler's time of -O2 -g, and what the suite runs is mostly the
# GL driver's, which these flags do not touch.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOZ_SANITIZE=ON \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
cmake --build "$build"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_VIDEODRIVER=${OZ_TEST_VIDEODRIVER:-offscreen}
export SDL_AUDIODRIVER=dummy
export OZ_MSGBOX=stderr
# The GL driver's compiled shaders, kept for the whole suite in the build
# folder: each run of the game and each drawing test has a home of its own,
# and would otherwise compile them all anew.
case "$build" in
  /*) export MESA_SHADER_CACHE_DIR="$build/mesa-shader-cache" ;;
  *) export MESA_SHADER_CACHE_DIR="$PWD/$build/mesa-shader-cache" ;;
esac
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
