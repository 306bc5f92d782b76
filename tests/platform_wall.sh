#!/usr/bin/env bash
# Fails when an SDL, OpenGL, EGL or iconv header is included outside src/platform/.
set -u
root=${1:?source root}
hits=$(grep -rnE '#[[:space:]]*include[[:space:]]*[<"](SDL2?/|SDL[_a-z]*\.h|GL/|GLES[0-9]*/|EGL/|KHR/|iconv\.h)' \
  "$root/src" "$root/tests" "$root/bench" "$root/tools" --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.inc' 2>/dev/null \
  | grep -v "^$root/src/platform/" | grep -v "^$root/tests/platform/" | grep -v "^$root/tools/")
if [ -n "$hits" ]; then
  echo "platform headers outside src/platform/:"
  echo "$hits"
  exit 1
fi
echo "platform wall holds"
