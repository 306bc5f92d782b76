# The real program headless, where a mission stops and goes on.
# The pause: TRAINING flies about a second, "MISSION ABORT?" stays open for
# twenty seconds, "no" flies on for about a second, then "yes" aborts; the
# record counts the flown time only.
# The retry: STRIKE's recorded winner flies until its second depot has
# gone, "yes" aborts, and STRIKE is engaged again from the record of the
# abort, where the winner flies its whole flight once more.
#   -DPROGRAM=<the game> -DDATA=<the data folder> -DWORK=<a scratch folder>
#   -DPART=pause|retry
include(${CMAKE_CURRENT_LIST_DIR}/sample_data.cmake)

# A dialog's "yes" and "no": the cursor starts at the middle of the screen,
# 400 x 450; the labels stand from x 320 and 448, y 466 to 482.
set(yes "mouse move -56 24")
set(no "mouse move 64 24")

if(PART STREQUAL "pause")
  set(work ${WORK}/pause)
  file(REMOVE_RECURSE ${work})
  copy_sample_data(${work})
  file(WRITE ${work}/script.txt
    "${engage_training}"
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
elseif(PART STREQUAL "retry")
  # The menu in development mode: MISSIONS, CAMPAIGN, STRIKE (INTERCEPT
  # completed in the select file, so that STRIKE is open), "yes" to
  # "ENGAGE?". After the abort the menu is back at the campaign's missions
  # with the arrow on STRIKE: a click there and "yes" engage it again.
  set(work ${WORK}/retry)
  file(REMOVE_RECURSE ${work})
  copy_sample_data(${work})
  use_recorded_key_steps(${work} 8192 2048)
  file(WRITE ${work}/select.txt "engage_time:\t%%%INTERCEPT_????????\t90000 0 0 0 0\n")
  engage_campaign(script 2)
  # The winner (its keys from frame 35, two frames after "yes") has its
  # first two depots down by frame 700 and pulls up out of its dive; at 712
  # the keys it holds are let go and the mission is aborted. The same keys
  # fly the second attempt, 738 frames later.
  set(abort_at 712)
  set(again 738)
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/pilots/strike.txt pilot)
  set(held "")
  set(second "")
  foreach(line IN LISTS pilot)
    if(NOT line MATCHES "^([0-9]+) (key ([A-Z0-9]+) (down|up))$")
      fail("a line of the STRIKE pilot is not a frame's key: ${line}")
    endif()
    set(key ${CMAKE_MATCH_3})
    if(CMAKE_MATCH_1 LESS abort_at)
      string(APPEND script "${line}\n")
      if(CMAKE_MATCH_4 STREQUAL "down")
        list(APPEND held ${key})
      else()
        list(REMOVE_ITEM held ${key})
      endif()
    endif()
    math(EXPR frame "${CMAKE_MATCH_1} + ${again}")
    string(APPEND second "${frame} ${CMAKE_MATCH_2}\n")
  endforeach()
  foreach(key IN LISTS held)
    string(APPEND script "${abort_at} key ${key} up\n")
  endforeach()
  string(APPEND script "714 key KESCAPE down\n715 key KESCAPE up\n"
         "720 ${yes}\n722 mouse button 0 down\n723 mouse button 0 up\n"
         "760 mouse button 0 down\n761 mouse button 0 up\n"
         "768 mouse move -55 17\n770 mouse button 0 down\n771 mouse button 0 up\n" "${second}")
  file(WRITE ${work}/script.txt "${script}")
  run_headless(${work} script.txt 3200 300 OZ_TRACE=trace.txt)
  foreach(log game.log mission.log)
    file(READ ${work}/${log} text)
    expect_balanced("${text}" ${log} count)
  endforeach()

  # The HUD's target counter as the trace read it back from its glyphs: the
  # first attempt ends at 2 of 3, the second starts there and reaches 3 only
  # once the last depot has gone.
  file(READ ${work}/trace.txt trace)
  string(FIND "${trace}" "PLEASE WAIT" ended)
  string(FIND "${trace}" "MISSION STARTING" second_start REVERSE)
  if(ended LESS 0 OR second_start LESS ended)
    fail("the mission was not aborted and engaged again")
  endif()
  string(SUBSTRING "${trace}" 0 ${ended} first)
  string(SUBSTRING "${trace}" ${second_start} -1 second)
  string(REGEX MATCHALL "gauge 430 [^\n]*" counted "${first}")
  list(GET counted -1 last)
  if(NOT last MATCHES "TGT +2/ +3$")
    fail("the first attempt did not end with two depots down: ${last}")
  endif()
  string(REGEX MATCHALL "gauge 430 [^\n]*" counted "${second}")
  list(REMOVE_DUPLICATES counted)
  if(NOT counted MATCHES "^gauge 430 TGT +2/ +3;gauge 430 TGT +3/ +3$")
    fail("the second attempt's target counter did not go from 2 of 3 to 3 of 3: ${counted}")
  endif()

  # The frame log holds the second attempt from its first frame: only the
  # last depot is destroyed, and the mission completes after it (the end's
  # 3.5 s later), not before.
  file(READ ${work}/frame.log log)
  if(NOT log MATCHES "exec0\\(1\\)\n")
    fail("the frame log does not hold the second attempt from its start")
  endif()
  if(log MATCHES "DEPOT_[12]\\)が破壊されました")
    fail("a depot destroyed in the first attempt stood again in the second")
  endif()
  string(FIND "${log}" "DEPOT_3)が破壊されました" last_down)
  string(FIND "${log}" "trg起動(DESTROYED)" all_down)
  string(FIND "${log}" "trg起動(FINISH)" finished)
  if(last_down LESS 0 OR all_down LESS last_down OR finished LESS all_down)
    fail("the mission did not complete after its last depot (at ${last_down}, ${all_down}, ${finished})")
  endif()
  # The record: complete, each depot destroyed once.
  file(READ ${work}/result.txt record)
  if(NOT record MATCHES "status: @finish\n" OR NOT record MATCHES "life:\tDEPOT_1\t[^\n]*\t1\n"
     OR NOT record MATCHES "life:\tDEPOT_2\t[^\n]*\t1\n" OR NOT record MATCHES "life:\tDEPOT_3\t[^\n]*\t1\n")
    fail("the record of the second attempt is not a completion with each depot destroyed once:\n${record}")
  endif()
else()
  message(FATAL_ERROR "no part ${PART}: pause or retry")
endif()
