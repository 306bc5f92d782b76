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
env -u OZ_MSGBOX -u CI -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "$program" >game.out 2>game.err &
game=$!

# The box of the window that shows up next (a new one after <previous>):
# its picture checked against fixtures/box_<name>.png, then answered with a
# click on OK or with Enter.
previous=
answer_box() {
  local name=$1 answer=$2 text=$3 id= tries
  for tries in $(seq 1 300); do
    id=$(xdotool search --onlyvisible --name '^Brenvolta$' 2>/dev/null | grep -vx "${previous:-none}" | head -n 1)
    [ -n "$id" ] && break
    if ! kill -0 "$game" 2>/dev/null; then
      echo "the game ended before the box '$text' showed"; cat game.err; exit 1
    fi
    sleep 0.1
  done
  if [ -z "$id" ]; then echo "no box '$text' within 30 seconds"; exit 1; fi
  # The window is drawn once it is shown: a few tries for the first picture.
  local ok=
  for tries in $(seq 1 20); do
    if xwd -silent -id "$id" -out "$name.xwd" && "$check" "$name.xwd" "$name.png" "$fixtures/box_$name.png" 2>"$name.check"; then
      ok=1
      break
    fi
    sleep 0.2
  done
  if [ -z "$ok" ]; then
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

answer_box open click "データファイル(game.txt)を開けませんでした"
answer_box exit Return "ゲーム中なんらかのエラー(ff000001)が発生しました"

for tries in $(seq 1 300); do
  kill -0 "$game" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$game" 2>/dev/null; then echo "the game did not end after its boxes were answered"; exit 1; fi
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
  local how=$1 id= tries
  rm -rf "$how" && mkdir "$how" && cd "$how" || exit 1
  printf 'engage_time:\tTRAINING_?????????\t41000 52000 0 0 0\n' >select.txt
  env -u OZ_MSGBOX -u CI -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy OZ_TRACE=trace.txt "$program" >game.out 2>game.err &
  game=$!
  for tries in $(seq 1 300); do
    grep -q '^message_box_shown' trace.txt 2>/dev/null &&
      id=$(xdotool search --onlyvisible --name '^Brenvolta$' 2>/dev/null | head -n 1)
    [ -n "$id" ] && break
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$id" ]; then echo "$how: no box within 30 seconds"; cat game.err; exit 1; fi
  sleep 0.5
  if [ "$how" = close ]; then xdotool windowclose "$id"; else kill -TERM "$game"; fi
  for tries in $(seq 1 600); do
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$game" 2>/dev/null; then echo "$how: the game did not end within a minute"; cat game.err; exit 1; fi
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
