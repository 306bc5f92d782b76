# Sourced by the tests that run the real program on an X server of its
# own. oz_start_xvfb starts Xvfb on the first free display (no window
# manager, 1024x768), in the current folder (its log xvfb.log, its display
# number display.txt), sets `server` to its process and exports DISPLAY;
# it fails, after telling why with the server's log, when the server did
# not come up. It also gives the run a home of its own (oz_own_home).
oz_start_xvfb() {
  oz_own_home
  rm -f display.txt
  Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp >xvfb.log 2>&1 4>display.txt &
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
