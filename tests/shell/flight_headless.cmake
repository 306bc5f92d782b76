# Flies the training mission with the real program headless: the menu
# engages TRAINING, the stick is pulled and rolled, Escape and "yes" abort
# the mission, the window closes. The same script twice gives the same
# flight to the last digit; the player ends where the flight model takes
# it; the HUD's read-outs of the last frame agree with the player's jet in
# that frame; the picture of an early frame (the ground, the target, the
# HUD) matches its golden picture.
#   -DPROGRAM=<the game> -DCOMPARE=<oz_compare_png> -DCHECK_HUD=<oz_check_hud>
#   -DDATA=<the data folder> -DGOLDEN=<the golden picture> -DWORK=<a scratch folder>
include(${CMAKE_CURRENT_LIST_DIR}/sample_data.cmake)
set(script "${engage_training}"
           "40 key KS down\n70 key KS up\n80 key KA down\n100 key KA up\n"
           "140 key KESCAPE down\n141 key KESCAPE up\n"
           "146 mouse move -55 17\n148 mouse button 0 down\n149 mouse button 0 up\n"
           "180 close\n")

# One flight in a fresh copy of the data: the player's report as it left.
function(fly run report)
  set(work ${WORK}/${run})
  file(REMOVE_RECURSE ${work})
  copy_sample_data(${work})
  file(WRITE ${work}/flight.txt ${script})
  run_headless(${work} flight.txt 600 OZ_SCREENSHOT=frame.png OZ_SCREENSHOT_FRAME=60 OZ_TRACE=trace.txt)
  set(err "${err}" PARENT_SCOPE)
  file(READ ${work}/mission.log log)
  string(REGEX MATCH "aviate-report\\[PLAYER\\][^#]*#aircraft-report:[^#]*" found "${log}")
  if(NOT found)
    fail("no report of the player in the mission log of flight ${run}:\n${log}")
  endif()
  set(${report} "${found}" PARENT_SCOPE)
endfunction()

fly(first one)
fly(second two)
if(NOT one STREQUAL two)
  fail("two flights of one script differ:\n${one}\n---\n${two}")
endif()
# The player started at (0, 500, -1200) at 220 m/s and flew on, climbing
# and turning, to (-6.77, 599.96, -392.68). The bounds are tight enough that
# gravity 20 % off (7.7 m higher or lower) or a frame more or less (6 m
# along the path) fails; a change of the training mission, of LANCE or of
# the stick keys' steps moves the place, which is then read again from the
# failure's report.
string(REGEX MATCH "c\\(([-0-9.]+),([-0-9.]+),([-0-9.]+)\\)" place "${one}")
if(NOT place OR CMAKE_MATCH_1 LESS -8.3 OR CMAKE_MATCH_1 GREATER -5.3 OR CMAKE_MATCH_2 LESS 597.5
   OR CMAKE_MATCH_2 GREATER 602.5 OR CMAKE_MATCH_3 LESS -395.2 OR CMAKE_MATCH_3 GREATER -390.2)
  fail("the player did not fly as steered: ${place}\n${one}")
endif()

# The read-outs of the last frame the mission ran (it stood still behind the
# "MISSION ABORT?" dialog until it ended) against the jet's report.
execute_process(COMMAND ${CHECK_HUD} ${WORK}/first/trace.txt ${WORK}/first/mission.log
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("the HUD does not show the player's jet:\n${out}")
endif()

expect_golden(${WORK}/first/frame.png ${GOLDEN} "the first frames")
