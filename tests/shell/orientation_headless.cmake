# Flies every mission with the real program headless from 3000 m up in a
# 60 degree bank, each in a fresh copy of the sample data whose player
# starts so: a second in, the picture shows the sky and the ground apart,
# the half of the picture above the wings' line against the half below it.
#   -DPROGRAM=<the game> -DHALVES=<oz_png_halves> -DDATA=<the data folder>
#   -DWORK=<a scratch folder>
include(${CMAKE_CURRENT_LIST_DIR}/sample_data.cmake)

# The menu's clicks: MISSIONS, then TRAINING, or the CAMPAIGN and its n-th
# mission (its letters beside its hexagon), then "yes" to "ENGAGE?"; the
# missions before it are completed in the select file, so that it is open.
set(labels %%%INTERCEPT %%%STRIKE %%%MESA_BASE %%%VALLEY_RUN)
foreach(mission 0 1 2 3 4)
  set(work ${WORK}/${mission})
  file(REMOVE_RECURSE ${work})
  copy_sample_data(${work})
  if(mission EQUAL 0)
    set(player ${work}/data/public/mission/training_player.txt)
    set(script "${engage_training}")
    set(shot 60)
  else()
    set(player ${work}/data/public/mission/campaign${mission}_player.txt)
    engage_campaign(script ${mission})
    set(shot 70)
    set(select "")
    foreach(i RANGE 1 4)
      if(i LESS mission)
        math(EXPR at "${i} - 1")
        list(GET labels ${at} done)
        string(APPEND select "engage_time:\t${done}_????????\t90000 0 0 0 0\n")
      endif()
    endforeach()
    file(WRITE ${work}/select.txt "${select}")
  endif()
  # The player's start: 3000 m up, banked 60 degrees to the right.
  file(READ ${player} text)
  string(REGEX REPLACE "position:\t([-0-9.]+) [-0-9.]+ ([-0-9.]+)\t\t([^\n]*)\t\t[-0-9.]+ [-0-9.]+ [-0-9.]+\n"
                       "position:\t\\1 3000 \\2\t\t\\3\t\t0.866 0.5 0\n" banked "${text}")
  if(banked STREQUAL text)
    fail("no start to bank in ${player}")
  endif()
  file(WRITE ${player} "${banked}")
  math(EXPR frames "${shot} + 20")
  file(WRITE ${work}/script.txt "${script}")
  run_headless(${work} script.txt ${frames} OZ_SCREENSHOT=frame.png OZ_SCREENSHOT_FRAME=${shot})
  if(NOT EXISTS ${work}/frame.png)
    fail("no picture of mission ${mission}")
  endif()
  # The wings' line falls to the right by the bank.
  execute_process(COMMAND ${HALVES} ${work}/frame.png 25 -60 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("mission ${mission} at 3000 m in a bank shows no sky and ground apart: ${out} (picture in ${work}/frame.png)")
  endif()
endforeach()
