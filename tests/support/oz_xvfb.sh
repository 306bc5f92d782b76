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

# oz_start_xvfb starts Xvfb on the first free display (no window
# manager, 1024x768), in the current folder (its log xvfb.log, its display
# number display.txt), sets `server` to its process and exports DISPLAY;
# it fails, after telling why with the server's log, when the server did
# not come up. It also gives the run a home of its own (oz_own_home).
# The server never resets: by default it starts anew each time its last
# client leaves, and a client that connects just then (the game starting
# while xdotool's search leaves) is dropped, so the game found no display.
oz_start_xvfb() {
  oz_own_home
  # Empty before the server starts: it writes its number there.
  : >display.txt
  Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp -noreset >xvfb.log 2>&1 4>display.txt &
  server=$!
  local display= tries
  for tries in $(seq 1 300); do
    display=$(tr -dc 0-9 <display.txt)
    [ -n "$display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$display" ]; then
    echo "Xvfb did not start:"
    cat xvfb.log
    kill "$server" 2>/dev/null
    return 1
  fi
  export DISPLAY=:$display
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

# The EXIT trap of the scripts that start the game as `game` on the server
# oz_start_xvfb started: a game still running gets SIGTERM, as a player's
# desktop sends it, and up to 30 seconds to end through its quit path; one
# that does not is killed and fails the script (keeping a failure's own
# exit code). The server goes last, so that the game never meets a server
# gone while it ends.
oz_finish() {
  local status=$? tries
  if [ -n "${game:-}" ] && kill -0 "$game" 2>/dev/null; then
    kill "$game" 2>/dev/null
    for tries in $(seq 1 300); do
      kill -0 "$game" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$game" 2>/dev/null; then
      echo "the game did not end within 30 s of SIGTERM" >&2
      kill -KILL "$game" 2>/dev/null
      [ "$status" = 0 ] && status=1
    fi
  fi
  [ -n "${server:-}" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null
  exit "$status"
}
