#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it on the sample data in data/.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target brenvolta
exec "$build/src/shell/brenvolta" "$@"
