#!/usr/bin/env bash
# Message boxes on a real X server (Xvfb, no window manager), as a player
# without data/ meets them: the game started in an empty folder shows the
# box "データファイル(game.txt)を開けませんでした", then the exit box, and
# ends with 1. Each box's window, dumped by xwd, must be its reference
# picture in the fixtures folder (box_open.png, box_exit.png: made once from
# a good run with Unifont's glyphs, and looked at), within a few levels of
# colour (oz_box_check; the dumps are kept as PNG in the work folder to look
# at). The first box closes on a click on OK, the second on Enter.
# When the box is meant to look otherwise (its layout, a new Unifont), make
# the references again from such a run: look at every glyph of the text, the
# icon and OK in the dumps, then copy them over the fixtures.
# Then two more starts, where the first box cannot be answered: its window
# destroyed from outside (xdotool windowclose), and SIGTERM while it waits.
# Each ends with 1 at once, its two texts on stderr (the exit box's too,
# shown after the loss), the reason in one plain line for the window gone,
# no sanitizer report, and the select file in the folder as it was.
#   box_xvfb.sh <the game> <oz_box_check> <fixtures folder> <work folder>
# Skipped (77) where the X tools of packages.txt are not installed.
set -u
. "$(dirname "$0")/../support/oz_xvfb.sh"
program=$(realpath "${1:?the game}") check=$(realpath "${2:?oz_box_check}")
fixtures=$(realpath "${3:?the fixtures folder}") work=${4:?a work folder}
oz_need_tools Xvfb xwd xdotool
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

# A server of its own on the first free display.
oz_start_xvfb || exit 1
game=
trap oz_finish EXIT

# The game as a player starts it: the boxes on the screen, not on stderr.
env -u OZ_MSGBOX -u CI -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy OZ_TRACE=trace.txt "$program" >game.out 2>game.err &
game=$!

# Whether the game has shown <n> boxes (its trace), and the window of the
# newest one (a visible one that is not <previous>) into id.
id=
boxes_shown() {
  [ "$(grep -cs '^message_box_shown$' trace.txt)" -ge "$1" ] || return 1
  id=$(xdotool search --onlyvisible --name '^Brenvolta$' 2>/dev/null | grep -vx "${previous:-none}" | head -n 1)
  [ -n "$id" ]
}
# Whether the box's window holds its picture (drawn as it is shown, and
# again when the server asks for it), dumped into <name>.png.
pictured() {
  xwd -silent -id "$id" -out "$1.xwd" && "$check" "$1.xwd" "$1.png" "$fixtures/box_$1.png" 2>"$1.check"
}
# Until the command succeeds, for two minutes by the clock at most (the
# picture's looks are not waited on for long).
within_minutes() {
  local until=$((SECONDS + 120))
  until "$@"; do
    ((SECONDS < until)) || return 1
    sleep 0.2
  done
}
# Until the game has ended; ten minutes by the clock only guard against a
# hang.
game_ended() { ! kill -0 "$game" 2>/dev/null; }
ends() {
  local until=$((SECONDS + 600))
  until game_ended; do
    ((SECONDS < until)) || return 1
    sleep 0.1
  done
}

# The <n>-th box of the game, once it is shown: its picture checked against
# fixtures/box_<name>.png, then answered with a click on OK or with Enter.
previous=
answer_box() {
  local name=$1 answer=$2 text=$3 n=$4
  oz_until boxes_shown "$n"
  case $? in
    1) echo "the game ended before the box '$text' showed"; cat game.err; exit 1 ;;
    2) echo "no box '$text' within ten minutes"; exit 1 ;;
  esac
  if ! within_minutes pictured "$name"; then
    echo "the box '$text' does not show its picture: $(cat "$name.check") (see $work/$name.png)"
    exit 1
  fi
  if [ "$answer" = click ]; then
    # OK's middle: half the box's width, 30 pixels above its foot (a button
    # 28 high over a margin of 16).
    local WIDTH= HEIGHT=
    eval "$(xdotool getwindowgeometry --shell "$id" | grep -E '^(WIDTH|HEIGHT)=[0-9]+$')"
    xdotool mousemove --sync --window "$id" $((WIDTH / 2)) $((HEIGHT - 30)) click 1
  else
    xdotool windowfocus --sync "$id" key Return
  fi
  previous=$id
}

answer_box open click "データファイル(game.txt)を開けませんでした" 1
answer_box exit Return "ゲーム中なんらかのエラー(ff000001)が発生しました" 2

if ! ends; then echo "the game did not end after its boxes were answered"; exit 1; fi
wait "$game"
rc=$?
game=
if [ "$rc" -ne 1 ]; then
  echo "exit $rc after the boxes, not 1"; cat game.err; exit 1
fi
if grep -q "MessageBox\[" game.err; then
  echo "the boxes went to stderr as well:"; cat game.err; exit 1
fi
echo "both boxes shown readable and answered"

# Starts the game in a folder of its own, where a select file waits, and
# acts on its first box (close or term) as soon as the box is shown.
unanswered() {
  local how=$1
  rm -rf "$how" && mkdir "$how" && cd "$how" || exit 1
  printf 'engage_time:\tTRAINING_?????????\t41000 52000 0 0 0\n' >select.txt
  env -u OZ_MSGBOX -u CI -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy OZ_TRACE=trace.txt "$program" >game.out 2>game.err &
  game=$!
  previous=
  if ! oz_until boxes_shown 1; then echo "$how: no box shown"; cat game.err; exit 1; fi
  if [ "$how" = close ]; then xdotool windowclose "$id"; else kill -TERM "$game"; fi
  if ! ends; then echo "$how: the game did not end within ten minutes"; cat game.err; exit 1; fi
  wait "$game"
  rc=$?
  game=
  if [ "$rc" -ne 1 ]; then echo "$how: exit $rc, not 1"; cat game.err; exit 1; fi
  local expected="MessageBox[Brenvolta]: データファイル(game.txt)を開けませんでした
MessageBox[Brenvolta]: ゲーム中なんらかのエラー(ff000001)が発生しました"
  [ "$how" = close ] && expected="the game's window is gone: the game ends
$expected"
  if [ "$(grep -E '^MessageBox\[|the game ends' game.err)" != "$expected" ]; then
    echo "$how: stderr does not hold the reason and the two boxes' texts:"; cat game.err; exit 1
  fi
  if grep -qE 'Sanitizer|runtime error' game.err; then echo "$how: a sanitizer's report"; cat game.err; exit 1; fi
  if ! printf 'engage_time:\tTRAINING_?????????\t41000 52000 0 0 0\n' | cmp -s - select.txt; then
    echo "$how: the select file was touched"; exit 1
  fi
  cd ..
}
unanswered close
unanswered term
echo "a box destroyed from outside, or SIGTERM, ends the start with both texts on stderr"
