#!/usr/bin/env bash
# The configuration dialog on a real X server (Xvfb, no window manager)
# when its save fails, as a player meets it: the config folder cannot be
# made (a file stands where it must be), F10 shows a box that names the
# map file with its folder, Enter closes the box, and the dialog, still
# open, has the keys again: Escape closes it.
#   config_save_xvfb.sh <the game> <the sample data folder> <work folder>
# Skipped (77) where the X tools of packages.txt are not installed.
set -u
. "$(dirname "$0")/../support/oz_xvfb.sh"
program=$(realpath "${1:?the game}") data=$(realpath "${2:?the data folder}") work=${3:?a work folder}
oz_need_tools Xvfb xdotool
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
cp -r "$data" data || exit 1
echo "a file where the config folder must be" >config
# CONFIG, the menu's sixth row, clicked at frame 7.
printf '5 mouse move -280 -196\n7 mouse button 0 down\n8 mouse button 0 up\n' >script.txt

oz_start_xvfb || exit 1
game=
trap oz_finish EXIT

env -u OZ_MSGBOX -u CI -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy HOME="$PWD" XDG_CONFIG_HOME="$PWD/config" \
  OZ_SCRIPT=script.txt "$program" >game.out 2>game.err &
game=$!

# The id of the visible window named Brenvolta that is none of <others>,
# waited for while the game runs (oz_until).
shown_other() {
  id=$(xdotool search --onlyvisible --name '^Brenvolta$' 2>/dev/null | grep -vxF -e none "${@/#/-e}" | head -n 1)
  [ -n "$id" ]
}
new_window() {
  local id=
  oz_until shown_other "$@" && echo "$id"
}
shown() { xdotool search --onlyvisible --name '^Brenvolta$' 2>/dev/null | grep -qxF "$1"; }
gone() { ! shown "$1"; }
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# Waits for the keyboard's focus to be on the window, and for a window to
# go, while the game runs.
focused() { oz_until has_focus "$1"; }
closes() { oz_until gone "$1"; }

# The game's window, then the dialog's (the game's is hidden meanwhile),
# then the box's over the dialog. Keys go where the focus is, as a
# player's do.
window=$(new_window) || { echo "the game showed no window"; cat game.err; exit 1; }
dialog=$(new_window "$window") || { echo "no configuration dialog showed"; cat game.err; exit 1; }
focused "$dialog" || { echo "the dialog did not take the keys as it opened"; exit 1; }
xdotool key F10
box=$(new_window "$window" "$dialog") || { echo "no box showed for the failed save"; cat game.err; exit 1; }
focused "$box" || { echo "the box did not take the keys"; exit 1; }
xdotool key Return
if ! closes "$box"; then echo "the box did not close on Enter"; exit 1; fi
focused "$dialog" || { echo "after the box the dialog did not have the keys again"; exit 1; }
xdotool key Escape
if ! closes "$dialog"; then echo "the dialog did not close on Escape"; exit 1; fi
if [ ! -f config ]; then echo "the failed save changed what stands at the config folder's name"; exit 1; fi
echo "the failed save's box shown and answered, and the dialog closed on Escape"
