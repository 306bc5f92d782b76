#!/usr/bin/env bash
# One run of the real program on an X server of its own (Xvfb, no window
# manager), in the current folder, on its script.txt. Once its menu has
# presented 30 frames, once a mission has flown 30 frames (its frame log
# has their lines), in flight or back in the menu after a mission failed
# with typed text waiting (the frame presented last once the window had
# gone kept in closed_at.txt), as soon as the game has started a mission's
# loading screen (its set-up begins), while a box of a start without its
# game file waits for an answer, or while the box of a damaged record
# waits as the mission is set up, its window (the box's, where a box
# waits) is
# destroyed from outside (xdotool windowclose, what a broken window manager
# does), its client is killed (xdotool windowkill, what xkill does), the
# server is killed, or the game gets SIGTERM. The game must end by itself:
# the exit code is the game's, 124 when it did not end within three minutes
# (it is then killed), 125 when the run could not be set up. At "start",
# the seconds given after the game was started, whatever it does then,
# the server is killed. The game's standard error follows on this one's.
#   display_xvfb.sh <the game> close|killwindow|kill|term menu|mission|failed|flight|loading|box|record
#   display_xvfb.sh <the game> kill start <seconds>
set -u
program=${1:?the game} how=${2:?close, killwindow, kill or term} when=${3:?menu, mission, loading, box or record}
after=${4:-1}
rm -f trace.txt
. "$(dirname "$0")/../support/oz_xvfb.sh"
oz_start_xvfb >&2 || exit 125
game=
trap oz_finish EXIT

# Boxes on stderr, where a box on the screen would wait for an answer; a
# run that acts on a box shows its boxes on the server.
boxes=(OZ_MSGBOX=stderr)
case $when in box | record) boxes=(-u OZ_MSGBOX -u CI) ;; esac
env -u SDL_VIDEODRIVER -u OZ_CLOCK "${boxes[@]}" SDL_AUDIODRIVER=dummy OZ_SCRIPT=script.txt OZ_TRACE=trace.txt \
  "$program" >game.out 2>game.err &
game=$!

# Waits until the command succeeds while the game runs.
until_running() { oz_until_running "the window went" "$@"; }
# What the game recorded: at least <n> frames presented (the trace), or
# flown by a mission (its frame log, written out at the top of each pass
# of the loop, has a line for each).
presented() { [ "$(grep -cs '^present [0-9]*$' trace.txt)" -ge "$1" ]; }
flown() { [ "$(grep -cs 'ozMission::exec0(' frame.log)" -ge "$1" ]; }
# The first window of the game shown, then the one shown beside it: the
# game's window and a box over it, or a start's box alone.
window=
find_window() {
  window=$(timeout 120 xdotool search --onlyvisible --name '^Brenvolta$' 2>/dev/null | grep -vx "${1:-none}" | head -n 1)
  [ -n "$window" ]
}
[ "$when" = start ] || until_running find_window
case $when in
  start) sleep "$after" ;;
  # About a second of the menu's frames, or of the mission's flight.
  menu) until_running presented 30 ;;
  mission) until_running flown 30 ;;
  # Back in the menu from "MISSION FAILED" (the script answers RETURN; the
  # mission's record is written as it is set down), with the typed text of
  # its frame 50 still waiting (a key held while the loop was slow). The
  # same in flight.
  failed | flight)
    [ "$when" = flight ] || until_running test -e result.txt
    until_running grep -qs '^present 60$' trace.txt
    ;;
  # The main thread has started the loading screen and sets the mission
  # up under it, while the screen's thread draws (should it get to draw
  # before the set-up ends).
  loading) until_running grep -qs '^loading_start  MISSION STARTING' trace.txt ;;
  # A box of the start (no game file here) waits for its answer, drawn.
  box) until_running grep -qs '^message_box_shown' trace.txt ;;
  # The box of the damaged record waits over the game's window.
  record)
    shown=$window
    until_running grep -qs '^message_box_shown' trace.txt
    until_running find_window "$shown"
    ;;
  *) echo "menu, mission, failed, flight, loading, box, record or start, not $when" >&2; exit 125 ;;
esac
# The window acted on is the one the server has now: the game's, or the
# start's box, looked up again (the box over the game's was just found).
case $when in start | record) ;; *) until_running find_window ;; esac
# The window the server still has, as a client other than the game sees it.
standing() { timeout 120 xdotool search --name '^Brenvolta$' 2>/dev/null | grep -qxF "$window"; }
case $how in
  close) oz_until_gone windowclose "destroy the window" ;;
  # So is a client killed: the window goes with it.
  killwindow) oz_until_gone windowkill "kill the window's client" ;;
  kill) kill "$server" ;;
  term) kill -TERM "$game" ;;
  *) echo "close, killwindow, kill or term, not $how" >&2; exit 125 ;;
esac
# The frame the game presented last once its window had gone, kept in
# closed_at.txt: the frames after it are the game's to answer for.
case $when in
  failed | flight) grep '^present [0-9]*$' trace.txt | tail -n 1 | tr -dc 0-9 >closed_at.txt ;;
esac

if ! oz_game_ends 180; then
  echo "the game did not end within three minutes after its window went ($how)" >&2
  if [ "$how" = close ] && standing; then echo "(the server still has the window)" >&2; fi
  cat game.err >&2
  exit 124
fi
oz_game_exit
