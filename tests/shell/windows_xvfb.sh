#!/usr/bin/env bash
# One run of the real program on an X server of its own (Xvfb, no window
# manager), in the current folder, on its script.txt: once the game is at
# the stage asked for, the windows that the server has then (all of them
# the game's: no other client of this server keeps one) are listed in
# windows.txt in the order they were made, and the n-th is destroyed from
# outside (xdotool windowclose, what a broken window manager does). The
# stages: the menu presents its frames (menu), a mission has flown its
# frames (flight), the box of a damaged record waits over the game's
# window as the mission is set up (record), the configuration dialog is
# open (config). The game must end by itself: the exit code is the game's,
# 124 when it did not end within three minutes (it is then killed), 125
# when the run could not be set up, 126 when there is no n-th window. The
# game's standard error follows on this one's.
#   windows_xvfb.sh <the game> menu|flight|record|config <n>
set -u
program=${1:?the game} when=${2:?menu, flight, record or config} nth=${3:?the window to destroy, from 1}
rm -f trace.txt windows.txt
. "$(dirname "$0")/../support/oz_xvfb.sh"
oz_start_xvfb >&2 || exit 125
game=
trap oz_finish EXIT

# Boxes on stderr, where a box on the screen would wait for an answer; the
# runs whose box or dialog stands show them on the server.
boxes=(OZ_MSGBOX=stderr)
case $when in record | config) boxes=(-u OZ_MSGBOX -u CI) ;; esac
env -u SDL_VIDEODRIVER -u OZ_CLOCK "${boxes[@]}" SDL_AUDIODRIVER=dummy OZ_SCRIPT=script.txt OZ_TRACE=trace.txt \
  "$program" >game.out 2>game.err &
game=$!

# Waits until the command succeeds while the game runs.
until_running() { oz_until_running "its window was destroyed" "$@"; }
case $when in
  menu) until_running grep -qs '^present ' trace.txt ;;
  flight) until_running grep -qs 'ozMission::exec0(' frame.log ;;
  record) until_running grep -qs '^message_box_shown' trace.txt ;;
  config) until_running grep -qs '^config_dialog_shown' trace.txt ;;
  *) echo "menu, flight, record or config, not $when" >&2; exit 125 ;;
esac

# Every window of the server but its root, at any depth, as "id the rest of
# xwininfo's line", in the order made (a client's ids grow).
windows() {
  timeout 20 xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) /\1 /p' |
    while read -r id rest; do printf '%d %s %s\n' "$id" "$id" "$rest"; done | sort -n | cut -d' ' -f2-
}
windows >windows.txt
window=$(sed -n "${nth}p" windows.txt | cut -d' ' -f1)
if [ -z "$window" ]; then
  echo "no window $nth: the server has $(wc -l <windows.txt)" >&2
  exit 126
fi
sed -n "${nth}p" windows.txt >destroyed.txt

# What the game must meet is the window destroyed.
standing() { timeout 20 xwininfo -id "$window" >/dev/null 2>&1; }
oz_until_gone windowclose "destroy the window"

if ! oz_game_ends 180; then
  echo "the game did not end within three minutes after its window went: $(cat destroyed.txt)" >&2
  cat game.err >&2
  exit 124
fi
oz_game_exit
