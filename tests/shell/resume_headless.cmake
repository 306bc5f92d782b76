# The real program headless, where a mission stops and goes on.
# The pause: TRAINING flies about a second, "MISSION ABORT?" stays open for
# twenty seconds, "no" flies on for about a second, then "yes" aborts; the
# record counts the flown time only.
#   -DPROGRAM=<the game> -DDATA=<the data folder> -DWORK=<a scratch folder>
include(${CMAKE_CURRENT_LIST_DIR}/sample_data.cmake)

function(fail text)
  message(FATAL_ERROR "${text}\n--- stderr:\n${err}")
endfunction()

# A dialog's "yes" and "no": the cursor starts at the middle of the screen,
# 400 x 450; the labels stand from x 320 and 448, y 466 to 482.
set(yes "mouse move -56 24")
set(no "mouse move 64 24")

# ---- the pause ----
set(work ${WORK}/pause)
file(REMOVE_RECURSE ${work})
copy_sample_data(${work})
file(WRITE ${work}/script.txt
  "5 mouse move -300 -276\n7 mouse button 0 down\n8 mouse button 0 up\n"
  "12 mouse move 80 17\n14 mouse button 0 down\n15 mouse button 0 up\n"
  "20 mouse move -55 17\n22 mouse button 0 down\n23 mouse button 0 up\n"
  "60 key KESCAPE down\n61 key KESCAPE up\n"
  "680 ${no}\n684 mouse button 0 down\n685 mouse button 0 up\n"
  "720 key KESCAPE down\n721 key KESCAPE up\n"
  "726 ${yes}\n728 mouse button 0 down\n729 mouse button 0 up\n"
  "760 close\n")
run_headless(${work} script.txt 900 300)
file(READ ${work}/result.txt record)
if(NOT record MATCHES "status: @abort\nrecord:\t([0-9]+)\n")
  fail("no record of the aborted training:\n${record}")
endif()
# About 75 frames of 32 ms were flown; the 625 under the dialog count nothing.
if(CMAKE_MATCH_1 LESS 1500 OR CMAKE_MATCH_1 GREATER 4000)
  fail("the mission time ${CMAKE_MATCH_1} ms is not the flown time:\n${record}")
endif()
