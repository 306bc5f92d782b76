# The real program headless on the player's menu with every branch open:
# OPTIONS, EFFECTS, DIFFICULTY (the longest choice), MISSIONS and CAMPAIGN,
# each opened from the bottom up so that the labels above it stay where
# they are. The last label, QUIT, is then the 37th row, y 576 to 592, still
# in the 800 x 600 picture: a click there asks "GAME QUIT?", and yes ends
# the game by itself.
#   -DPROGRAM=<the game> -DDATA=<the data folder> -DWORK=<a scratch folder>
include(${CMAKE_CURRENT_LIST_DIR}/sample_data.cmake)
file(REMOVE_RECURSE ${WORK})
copy_sample_data(${WORK} PLAYER)

# Rows of 16 pixels, each depth 80 further right; clicks land on a label's
# first letters. The closed menu: MISSIONS row 1, DIFFICULTY 2, OPTIONS 5.
# OPTIONS opens its six rows below it, EFFECTS (row 11) its seven; then
# DIFFICULTY, MISSIONS and CAMPAIGN (row 3), whose hexagons take nine
# rows. QUIT is then row 36.
set(clicks "OPTIONS 90 88" "EFFECTS 170 184" "DIFFICULTY 90 40" "MISSIONS 90 24" "CAMPAIGN 170 56"
           "QUIT 90 584" "yes 340 474")
set(script "")
set(frame 5)
set(x 400)
set(y 300)
foreach(click IN LISTS clicks)
  separate_arguments(click)
  list(GET click 1 to_x)
  list(GET click 2 to_y)
  math(EXPR dx "${to_x} - ${x}")
  math(EXPR dy "${to_y} - ${y}")
  math(EXPR down "${frame} + 2")
  math(EXPR up "${frame} + 3")
  string(APPEND script "${frame} mouse move ${dx} ${dy}\n${down} mouse button 0 down\n${up} mouse button 0 up\n")
  set(x ${to_x})
  set(y ${to_y})
  # A dialog puts the arrow at its middle, (400, 450).
  if(click MATCHES "^QUIT")
    set(x 400)
    set(y 450)
  endif()
  math(EXPR frame "${frame} + 6")
endforeach()
file(WRITE ${WORK}/script.txt "${script}")
# The picture just before QUIT is clicked, to look at.
run_headless(${WORK} script.txt 600 OZ_TRACE=trace.txt OZ_SCREENSHOT=open.png OZ_SCREENSHOT_FRAME=34)
file(STRINGS ${WORK}/trace.txt presents REGEX "^present")
list(LENGTH presents present_count)
if(present_count GREATER 100)
  fail("the click on QUIT with every branch open did not end the game (${present_count} presents; "
       "picture in ${WORK}/open.png)")
endif()
