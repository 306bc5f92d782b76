#!/usr/bin/env bash
# The start of the tests' X server (oz_start_xvfb of oz_xvfb.sh), with an
# Xvfb in front of the real one that first does what a loaded or troubled
# machine does: a server that ends at its start is started again, on the
# next free display, and the start succeeds on the next attempt, the
# first one's reasons kept in xvfb.log; one that never comes up fails the
# start after three attempts, each of them told; and one that takes longer
# than a loaded machine was once given (40 seconds before it even starts)
# is waited for. Each server that came up takes clients.
#   oz_xvfb_test.sh <work folder>
# Skipped (77) where the X tools of packages.txt are not installed.
set -u
here=$(dirname "$(realpath "$0")")
. "$here/oz_xvfb.sh"
work=${1:?a work folder}
oz_need_tools Xvfb xdotool
real=$(command -v Xvfb)
rm -rf "$work" && mkdir -p "$work/bin" && cd "$work" || exit 1
# The Xvfb the start finds first: XVFB_FAULT tells it what to do.
#   ends-once  ends with a server's fatal error at the first start only
#   ends       ends so at every start
#   slow <s>   waits <s> seconds, then is the real server
cat >bin/Xvfb <<SERVER
#!/usr/bin/env bash
case \$XVFB_FAULT in
  ends-once) if [ ! -e ended ]; then : >ended; echo "Fatal server error: a start that failed" >&2; exit 1; fi ;;
  ends) echo "Fatal server error: every start fails" >&2; exit 1 ;;
  slow*) sleep "\${XVFB_FAULT#slow }" ;;
esac
exec "$real" "\$@"
SERVER
chmod +x bin/Xvfb
export PATH=$work/bin:$PATH
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; wait' EXIT

status=0
failed() {
  echo "$case: $*"
  cat start.out xvfb.log 2>/dev/null
  status=1
}
# The start, its output in start.out; a server that came up answers a
# client, and goes.
starts() {
  XVFB_FAULT=$case oz_start_xvfb >start.out 2>&1 || return 1
  timeout 300 xdotool getdisplaygeometry >/dev/null 2>&1 || failed "the server on $DISPLAY takes no client"
  kill "$server"
  wait "$server" 2>/dev/null
  server=
}

for case in ends-once ends "slow 40"; do
  rm -rf "$work/case" && mkdir "$work/case" && cd "$work/case" || exit 1
  case $case in
    ends-once)
      if starts; then
        grep -q "^Fatal server error: a start that failed$" xvfb.log || failed "the first attempt's reason is not in xvfb.log"
        grep -q "^(Xvfb, attempt 1, ended with status 1 before it took clients)$" xvfb.log ||
          failed "the first attempt's end is not in xvfb.log"
        [ -s start.out ] && failed "a start that came up told something"
      else
        failed "no second attempt after a server that ended at its start"
      fi
      ;;
    ends)
      if starts; then
        failed "a server that never comes up did not fail the start"
      else
        [ "$(grep -c "^Fatal server error: every start fails$" start.out)" = 3 ] ||
          failed "the failed start does not tell the three attempts' reasons"
        grep -q "^(Xvfb, attempt 3, ended with status 1 before it took clients)$" start.out ||
          failed "the failed start does not tell the last attempt's end"
      fi
      ;;
    slow*) starts || failed "a slow server was not waited for" ;;
  esac
  cd "$work" || exit 1
done
[ $status = 0 ] && echo "the X server's start outlasts its faults"
exit $status
