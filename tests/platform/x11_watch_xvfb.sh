#!/usr/bin/env bash
# The X watch's tests (ozSdlX11_test.cpp), each in a process of its own on
# an X server of its own (Xvfb, no window manager), the server given to the
# test that kills it. Each must report its one test passed.
#   x11_watch_xvfb.sh <platform_x11_test> <work folder>
# Skipped (77) where the X tools of packages.txt are not installed.
set -u
. "$(dirname "$0")/../support/oz_xvfb.sh"
program=$(realpath "${1:?the test program}") work=${2:?a work folder}
oz_need_tools Xvfb xdotool
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
status=0
for test in AWindowDestroyedWhileNothingIsAskedOfItIsSeenGone ARefusalThatLostNothingEndsNothing \
            AHungUpConnectionIsTakenAsLost; do
  oz_start_xvfb || exit 1
  OZ_TEST_XVFB_PID=$server SDL_VIDEODRIVER=x11 timeout 120 "$program" --gtest_filter="X11Watch.$test" >"$test.out" 2>&1
  rc=$?
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  if [ $rc != 0 ] || ! grep -q '^\[  PASSED  \] 1 test' "$test.out" || grep -q 'Sanitizer' "$test.out"; then
    echo "$test (exit $rc):"
    cat "$test.out"
    status=1
  fi
done
[ $status = 0 ] && echo "the X watch's tests passed"
exit $status
