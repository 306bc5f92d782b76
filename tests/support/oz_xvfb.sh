# Sourced by the tests that run the real program on an X server of its
# own. oz_need_tools ends the test as skipped (77) where one of the X tools
# of packages.txt it names is not installed.
oz_need_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is not installed (packages.txt lists it)"
      exit 77
    fi
  done
}

# oz_start_xvfb starts Xvfb (no window manager, 1024x768) on a display of
# its own, in the current folder, sets `server` to its process and exports
# DISPLAY; it also gives the run a home of its own (oz_own_home).
# The display is one that no other run of the suite can come to: its
# number is made from this script's process (1000 and up, where servers
# that pick the lowest free number never reach), and no live process
# shares that. A number another server holds (its lock or its socket is
# there) is passed over for the next. So a game whose server was killed
# before the game reached it (the start's kills) finds no server, never
# another run's one started on the number just freed: that game would
# show its windows there, and the other run would act on them.
# The server tells its number through a pipe once it takes clients
# (-displayfd), and the start waits on that, however long a loaded machine
# makes it: ten minutes by the clock only guard against a server that
# hangs. A server that ended before it took clients is started again, on
# the next free number, three times at most. Its output, with each
# attempt's end, is xvfb.log; its display number display.txt. The start
# fails, after telling why with the server's log, when no attempt came up.
oz_start_xvfb() {
  oz_own_home
  : >xvfb.log
  : >display.txt
  local display attempt status number=$((1000 + $$ % 50000)) passed=0
  for attempt in 1 2 3; do
    while [ -e /tmp/.X$number-lock ] || [ -e /tmp/.X11-unix/X$number ]; do
      number=$((number + 1))
      passed=$((passed + 1))
      if [ $passed -gt 1000 ]; then
        echo "Xvfb did not start: a thousand displays from $((number - passed)) are held"
        return 1
      fi
    done
    rm -f display.pipe
    mkfifo display.pipe || return 1
    Xvfb :$number -displayfd 4 -screen 0 1024x768x24 -nolisten tcp -noreset >>xvfb.log 2>&1 4>display.pipe &
    number=$((number + 1))
    server=$!
    # The number with its newline once the server takes clients; the end
    # of the pipe when the server ended first.
    display=
    read -r -t 600 display <display.pipe
    status=$?
    rm -f display.pipe
    display=${display//[^0-9]/}
    if [ -n "$display" ]; then
      echo "$display" >display.txt
      export DISPLAY=:$display
      return 0
    fi
    if [ "$status" -gt 128 ]; then
      echo "Xvfb did not take clients within ten minutes:"
      cat xvfb.log
      kill "$server" 2>/dev/null
      return 1
    fi
    # Ended, or about to: a server that let go of the pipe without its
    # number serves no client either.
    kill "$server" 2>/dev/null
    wait "$server"
    echo "(Xvfb, attempt $attempt, ended with status $? before it took clients)" >>xvfb.log
  done
  server=
  echo "Xvfb did not start:"
  cat xvfb.log
  return 1
}

# oz_until <command> [<argument> ...] runs the command every tenth of a
# second until it succeeds (0) while the game (the process `game`) runs:
# 1 when the game ended first (the command is tried once more then), 2
# after ten minutes by the clock, a bound that only a hang meets (a loaded
# machine makes each look slower, and a start beside a full suite can take
# minutes).
oz_until() {
  local until=$((SECONDS + 600))
  while ((SECONDS < until)); do
    "$@" && return 0
    if ! kill -0 "$game" 2>/dev/null; then
      "$@" && return 0
      return 1
    fi
    sleep 0.1
  done
  return 2
}

# oz_until_running <what the wait is for> <command> [<argument> ...] waits
# as oz_until does, and ends the script with 125 (the run's own fault, not
# the game's) with the game's stderr when the game ended first or the
# wait met its bound.
oz_until_running() {
  local what=$1
  shift
  oz_until "$@"
  case $? in
    0) return 0 ;;
    1) echo "the game ended before $what" >&2 ;;
    *) echo "not within ten minutes: $*" >&2 ;;
  esac
  cat game.err >&2
  exit 125
}

# oz_until_gone <xdotool command> <what it does> acts on the window
# `window` (xdotool windowclose, windowkill) until the caller's `standing`
# no longer finds it: what the game must meet is the window gone, so an
# action that the tool did not carry out is made again, three times at
# most; the script then ends with 125, the run's own fault.
oz_until_gone() {
  local action=$1 what=$2 tries status
  for tries in 1 2 3; do
    timeout 120 xdotool "$action" "$window"
    status=$?
    standing || return 0
    sleep 1
  done
  echo "xdotool did not $what (status $status)" >&2
  exit 125
}

# Exports HOME and the XDG folders inside home/ of the current folder, so
# that the programs started from here neither read nor write the player's
# files (the device maps saved through CONFIG, the GL driver's shader
# cache, SDL's folders).
oz_own_home() {
  export HOME=$PWD/home XDG_CONFIG_HOME=$PWD/home/.config XDG_CACHE_HOME=$PWD/home/.cache \
    XDG_DATA_HOME=$PWD/home/.local/share
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
}

# oz_game_ends <seconds> waits for the game (the process `game`) to end:
# 0 once it has, 1 while it still runs after that many seconds by the
# clock, a bound that only a hang meets.
oz_game_ends() {
  local until=$((SECONDS + $1))
  while ((SECONDS < until)); do
    kill -0 "$game" 2>/dev/null || return 0
    sleep 0.1
  done
  ! kill -0 "$game" 2>/dev/null
}

# oz_game_exit ends the script with the ended game's exit code, the game's
# standard error after the script's own.
oz_game_exit() {
  local rc
  wait "$game"
  rc=$?
  game=
  cat game.err >&2
  exit $rc
}

# The EXIT trap of the scripts that start the game as `game` on the server
# oz_start_xvfb started: a game still running gets SIGTERM, as a player's
# desktop sends it, and up to five minutes by the clock (a guard against a
# hang only) to end through its quit path; one that does not is killed and
# fails the script (keeping a failure's own exit code). The server goes
# last, so that the game never meets a server gone while it ends.
oz_finish() {
  local status=$?
  if [ -n "${game:-}" ] && kill -0 "$game" 2>/dev/null; then
    kill "$game" 2>/dev/null
    if ! oz_game_ends 300; then
      echo "the game did not end within five minutes of SIGTERM" >&2
      kill -KILL "$game" 2>/dev/null
      [ "$status" = 0 ] && status=1
    fi
  fi
  [ -n "${server:-}" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null
  exit "$status"
}
