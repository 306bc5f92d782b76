#!/usr/bin/env bash
# The X watch's tests (ozSdlX11_test.cpp), each in a process of its own on
# an X server of its own (Xvfb, no window manager), the server given to the
# test that kills it. Each must report its one test passed; one whose name
# ends in "EndsAfterItsSaves" must end the process as a loss does instead:
# with the saves' status 7 after their line, the reason in one line, and
# none of Xlib's own lines, nor a failure the test met before its end.
#   x11_watch_xvfb.sh <platform_x11_test> <work folder>
# Skipped (77) where the X tools of packages.txt are not installed.
set -u
. "$(dirname "$0")/../support/oz_xvfb.sh"
program=$(realpath "${1:?the test program}") work=${2:?a work folder}
oz_need_tools Xvfb xdotool
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
status=0
for test in X11Watch.AWindowDestroyedWhileNothingIsAskedOfItIsSeenGone X11Watch.ARefusalThatLostNothingEndsNothing \
            X11Watch.TheDevicesHiddenWindowDestroyedEndsTheGameAtThePresent \
            X11Start.TheWindowThatFindsTheDisplayIsNeitherShownNorKept \
            X11Watch.AHungUpConnectionIsTakenAsLost X11Watch.TheWatchsOwnRequestOffTheMainThreadIsSteppedOutOf \
            X11Watch.AReplacedXWindowRefusedEndsNothing X11Watch.ALostDisplayKeepsItsCloseWaiting \
            X11Watch.ALibraryCallThatMeetsTheLostServerEndsAfterItsSaves \
            X11Watch.AGlWindowRefusedInALibrarysCallEndsAfterItsSaves \
            X11Watch.ACrashMetWhileTheServerIsGoneEndsAfterItsSaves X11Start.AServerGoneBeforeAnyWindowEndsAfterItsSaves \
            X11Start.AWriteToAHungUpConnectionFails; do
  oz_start_xvfb || exit 1
  OZ_TEST_XVFB_PID=$server SDL_VIDEODRIVER=x11 timeout 600 "$program" --gtest_filter="$test" >"$test.out" 2>&1
  rc=$?
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  case $test in
    *EndsAfterItsSaves)
      ended=true
      [ $rc = 7 ] && grep -q '^the last saves ran$' "$test.out" && [ "$(grep -c 'the game ends$' "$test.out")" = 1 ] || ended=false
      grep -q 'XIO\|X connection to\|Sanitizer\|runtime error\|\[  FAILED  \]\|\[  PASSED  \]\|: Failure$' "$test.out" && ended=false
      ;;
    *)
      ended=false
      [ $rc = 0 ] && grep -q '^\[  PASSED  \] 1 test' "$test.out" && ! grep -q 'Sanitizer' "$test.out" && ended=true
      ;;
  esac
  if ! $ended; then
    echo "$test (exit $rc):"
    cat "$test.out"
    status=1
  fi
done
[ $status = 0 ] && echo "the X watch's tests passed"
exit $status
