# The real program headless, where a mission stops and goes on.
# The pause: TRAINING flies about a second, "MISSION ABORT?" stays open for
# twenty seconds, "no" flies on for about a second, then "yes" aborts; the
# record counts the flown time only.
# The retry: STRIKE's recorded winner flies until its second depot has
# gone, "yes" aborts, and STRIKE is engaged again from the record of the
# abort, where the winner flies its whole flight once more.
# The crash: TRAINING at SIMULATOR, the nose pushed into the ground;
# "MISSION FAILED" and its RETRY engage it again from the record of the
# failure, which keeps everything, and the retry enters everything the
# first attempt did: its sky is the first attempt's.
# The time-out: VALLEY_RUN (its clock shortened to seconds) ends in its
# time-out, where the player leaves and the mission fails; at ROOKIE, with
# the missions before it completed, the retry goes on from a share of the
# record and flies under the first attempt's sky.
#   -DPROGRAM=<the game> -DCOMPARE=<oz_compare_png> -DDATA=<the data folder>
#   -DWORK=<a scratch folder> -DPART=pause|retry|crash|timeout
include(${CMAKE_CURRENT_LIST_DIR}/sample_data.cmake)

# Flies the script in the folder (its data and select file in place) twice.
# The first run's trace tells the frame each attempt begins in (its first
# HUD frame after the game started the loading screen "MISSION STARTING"
# for its set-up): the mission must have been engaged
# twice, the second time from the record of the first, which it reads
# without a report. The first run's picture is the first attempt's frame
# <after> frames from its start, the second run's the retry's: they must
# agree as a picture agrees with its golden one, the whole of them or each
# rectangle given ("left top right bottom").
#   first_attempt_and_retry(<folder> <script> <frames> <first attempt's start> <after> [<rectangle> ...])
function(first_attempt_and_retry folder script frames first after)
  file(WRITE ${folder}/script.txt "${script}")
  math(EXPR shot "${first} + ${after}")
  file(COPY_FILE ${folder}/select.txt ${folder}/select.kept)
  run_headless(${folder} script.txt ${frames} OZ_TRACE=trace.txt OZ_SCREENSHOT=first.png
               OZ_SCREENSHOT_FRAME=${shot})
  file(STRINGS ${folder}/trace.txt trace)
  set(starts "")
  set(starting NO)
  set(hud NO)
  foreach(line IN LISTS trace)
    if(line MATCHES "^loading_start  MISSION STARTING")
      set(starting YES)
    elseif(starting AND line MATCHES "^gauge 430 ")
      set(hud YES)
    elseif(hud AND line MATCHES "^present ([0-9]+)$")
      list(APPEND starts ${CMAKE_MATCH_1})
      set(starting NO)
      set(hud NO)
    endif()
  endforeach()
  list(LENGTH starts engaged)
  if(NOT engaged EQUAL 2)
    fail("the mission was not flown and retried once (attempts beginning at: ${starts})")
  endif()
  list(GET starts 0 begun)
  list(GET starts 1 again)
  if(NOT begun EQUAL first)
    fail("the first attempt began at frame ${begun}, not at ${first}")
  endif()
  file(READ ${folder}/mission.log text)
  if(text MATCHES "result.txt")
    fail("the retry reported the record of the first attempt:\n${text}")
  endif()
  # Again from the same start, for the retry's picture.
  file(COPY_FILE ${folder}/select.kept ${folder}/select.txt)
  file(REMOVE ${folder}/result.txt)
  math(EXPR shot "${again} + ${after}")
  run_headless(${folder} script.txt ${frames} OZ_SCREENSHOT=retry.png OZ_SCREENSHOT_FRAME=${shot})
  if(ARGN STREQUAL "")
    expect_golden(${folder}/retry.png ${folder}/first.png "the retry's picture and the first attempt's")
    return()
  endif()
  foreach(rectangle IN LISTS ARGN)
    separate_arguments(box UNIX_COMMAND "${rectangle}")
    execute_process(COMMAND ${COMPARE} ${folder}/first.png ${folder}/retry.png ${box} RESULT_VARIABLE rc
                    OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      fail("the retry's picture and the first attempt's differ in ${rectangle}: ${out}(pictures in ${folder})")
    endif()
  endforeach()
endfunction()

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
  run_headless(${work} script.txt 900)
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
  run_headless(${work} script.txt 3200 OZ_TRACE=trace.txt)
  foreach(log game.log mission.log)
    file(READ ${work}/${log} text)
    expect_balanced("${text}" ${log} count)
  endforeach()

  # The HUD's target counter as the trace read it back from its glyphs: the
  # first attempt ends at 2 of 3, the second starts there and reaches 3 only
  # once the last depot has gone. The game's start of the loading screen
  # tells where the first attempt is set down ("PLEASE WAIT") and where the
  # second is set up ("MISSION STARTING"), whether or not the screen's own
  # thread came to draw before that work was done.
  file(READ ${work}/trace.txt trace)
  string(FIND "${trace}" "\nloading_start  PLEASE WAIT" ended)
  string(FIND "${trace}" "\nloading_start  MISSION STARTING" second_start REVERSE)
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
elseif(PART STREQUAL "crash")
  set(work ${WORK}/crash)
  file(REMOVE_RECURSE ${work})
  copy_sample_data(${work})
  file(WRITE ${work}/select.txt "selection: @difficulty SIMULATOR\n")
  # The nose held down from frame 80 (after the first attempt's picture):
  # the jet is destroyed on the ground and the mission fails once its wreck
  # has burnt out, about 17 s into it; RETRY at frame 620.
  string(CONCAT script "${engage_training}80 key KW down\n250 key KW up\n"
                "620 ${no}\n622 mouse button 0 down\n623 mouse button 0 up\n760 close\n")
  # The sky above the clouds and the world below them: the clouds' puffs
  # face the camera with an up axis that goes on from the last view of the
  # mission before, here the view of the wreck, so the retry's puffs lean a
  # little, which is not the record's doing.
  first_attempt_and_retry(${work} "${script}" 900 23 37 "0 0 800 105" "0 200 800 600")
elseif(PART STREQUAL "timeout")
  set(work ${WORK}/timeout)
  file(REMOVE_RECURSE ${work})
  copy_sample_data(${work})
  # The time-out after 6 s, not 95.
  foreach(trigger campaign4_time campaign4_time_out)
    set(file ${work}/data/public/mission/${trigger}.txt)
    file(READ ${file} text)
    string(REGEX REPLACE "@timer\t+95" "@timer\t\t\t6" shortened "${text}")
    if(shortened STREQUAL text)
      fail("no time-out of 95 s in ${trigger}.txt")
    endif()
    file(WRITE ${file} "${shortened}")
  endforeach()
  file(WRITE ${work}/select.txt "engage_time:\t%%%INTERCEPT_????????\t90000 0 0 0 0\n"
             "engage_time:\t%%%STRIKE_????????\t90000 0 0 0 0\n"
             "engage_time:\t%%%MESA_BASE_????????\t90000 0 0 0 0\n")
  # MISSIONS, CAMPAIGN, VALLEY_RUN, "yes"; the jet flies on until the
  # time-out, 6 s in, and RETRY at frame 260.
  engage_campaign(engage_valley_run 4)
  string(CONCAT script "${engage_valley_run}"
                "260 ${no}\n262 mouse button 0 down\n263 mouse button 0 up\n400 close\n")
  first_attempt_and_retry(${work} "${script}" 500 33 37)
else()
  message(FATAL_ERROR "no part ${PART}: pause, retry, crash or timeout")
endif()
