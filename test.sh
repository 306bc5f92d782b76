#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan, runs every test.
# OZ_BUILD_DIR names the build folder (build/asan by default; a relative name
# is taken from the checkout).
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
build=${OZ_BUILD_DIR:-build/asan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOZ_SANITIZE=ON
cmake --build "$build"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_VIDEODRIVER=${OZ_TEST_VIDEODRIVER:-offscreen}
export SDL_AUDIODRIVER=dummy
export OZ_MSGBOX=stderr
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
