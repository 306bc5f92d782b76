# Plays one campaign mission with the real program headless, each run in a
# fresh copy of the sample data: a scripted player who completes it, another
# who fails it, and one who flies straight and level with the gun held from
# the start and completes nothing in the frames the winner is given. Every
# run must end with 0, show no message box and leave the counters balanced
# in the game and mission logs. The winning run's record
# file says so, its best time (the time it took to complete the mission) is
# kept in the select file, the other runs leave every time there as it was,
# and a second start
# of the game reads both files back. A picture of the mission's first
# seconds matches its golden picture.
#   -DPROGRAM=<the game> -DCOMPARE=<oz_compare_png> -DDATA=<the data folder>
#   -DCASE=<the mission's case file> -DGOLDEN=<its golden picture>
#   -DWORK=<a scratch folder>
#
# A case file sets:
#   MISSION      the mission's place in the campaign, 1 to 4
#   LABEL        its menu label up to the best time ("INTERCEPT")
#   WIN          script lines from frame 40 on of the player who completes it
#   WIN_FRAMES   the frames that run may last
#   LOSE         script lines of the player who fails it
#   LOSE_FRAMES  the frames that run may last
#   SHOT_FRAME   the frame of the winning run compared with the golden picture
# and may set WIN_LOG / LOSE_LOG, regular expressions the frame log of the
# run must match (the completing and the failing trigger by default),
# WIN_RECORDED when WIN is a recorded pilot, the stick keys' press step and
# held move it was flown with (sample_data.cmake's use_recorded_key_steps),
# ROOKIE_STRAIGHT_LOG, what the log of the straight flyer must match, and
# ACE_STRAIGHT_LOG, what it must match when the mission is flown in ACE
# (only then is that run played); where those say that the straight flyer
# is beaten well before the winner's frames are up, STRAIGHT_FRAMES, the
# frames its runs may last: once its mission has failed it has nothing
# left to complete (WIN_FRAMES when unset).
include(${CMAKE_CURRENT_LIST_DIR}/sample_data.cmake)
include(${CASE})
if(NOT DEFINED WIN_LOG)
  set(WIN_LOG "trg起動\\(FINISH\\)")
endif()
if(NOT DEFINED LOSE_LOG)
  set(LOSE_LOG "trg起動\\(FAIL\\)")
endif()

# The menu in development mode (EDITOR shown): MISSIONS, CAMPAIGN, the
# mission's label, "yes" to "ENGAGE?"; the missions before this one are
# completed in the select file, so that it is open.
engage_campaign(engage ${MISSION})
# The menu's labels begin with the three blanks ("%%%") that carry their
# letters clear of the hexagons.
set(labels %%%INTERCEPT %%%STRIKE %%%MESA_BASE %%%VALLEY_RUN)
set(select "")
set(cleared "")
math(EXPR before "${MISSION} - 1")
foreach(i RANGE 1 ${before})
  if(i GREATER 0 AND i LESS ${MISSION})
    math(EXPR at "${i} - 1")
    list(GET labels ${at} done)
    string(APPEND select "engage_time:\t${done}_????????\t90000 0 0 0 0\n")
    list(APPEND cleared "${done}_????????")
  endif()
endforeach()

# A run that did not complete the mission leaves every time of the select
# file as it was: the mission got no best time, so the level (the missions
# cleared) stays and the next mission does not open.
function(expect_times_kept run)
  if(NOT EXISTS ${WORK}/${run}/select.txt)
    fail("the ${run} run wrote no select file")
  endif()
  file(STRINGS ${WORK}/${run}/select.txt lines REGEX "^engage_time:")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^engage_time:\t([^\t]+)\t(.*)$")
      fail("a line of the select file does not read: ${line}")
    endif()
    set(name "${CMAKE_MATCH_1}")
    set(times "${CMAKE_MATCH_2}")
    set(kept "0 0 0 0 0")
    list(FIND cleared "${name}" at)
    if(at GREATER -1)
      set(kept "90000 0 0 0 0")
    endif()
    if(NOT times STREQUAL kept)
      fail("after the ${run} run, which did not complete the mission, ${name} has the times ${times}, not ${kept}")
    endif()
  endforeach()
  list(LENGTH lines count)
  if(count LESS 1)
    fail("no time in the select file of the ${run} run")
  endif()
endfunction()

# Every counter of a log file at zero, nothing freed twice or left over.
function(check_counters file)
  file(READ ${file} log)
  expect_balanced("${log}" ${file} count)
endfunction()

# One run in a fresh copy: the frame log and the record file it left.
function(play run script frames frames_log record)
  set(work ${WORK}/${run})
  file(REMOVE_RECURSE ${work})
  copy_sample_data(${work})
  if(run STREQUAL "win" AND DEFINED WIN_RECORDED)
    use_recorded_key_steps(${work} ${WIN_RECORDED})
  endif()
  file(WRITE ${work}/select.txt "${select}")
  file(WRITE ${work}/script.txt "${engage}${script}")
  run_headless(${work} script.txt ${frames} OZ_SCREENSHOT=frame.png OZ_SCREENSHOT_FRAME=${SHOT_FRAME})
  set(err "${err}" PARENT_SCOPE)
  if(NOT EXISTS ${work}/result.txt OR NOT EXISTS ${work}/frame.log)
    fail("the ${run} run left no record or no frame log: was the mission engaged?")
  endif()
  check_counters(${work}/game.log)
  check_counters(${work}/mission.log)
  file(READ ${work}/frame.log log)
  file(READ ${work}/result.txt text)
  set(${frames_log} "${log}" PARENT_SCOPE)
  set(${record} "${text}" PARENT_SCOPE)
endfunction()

play(win "${WIN}" ${WIN_FRAMES} log record)
if(NOT log MATCHES "${WIN_LOG}" OR NOT record MATCHES "status: @finish\n")
  fail("the winning player did not complete the mission:\n${record}")
endif()
# The best time of the mission, in rookie, is in the select file: the
# mission time when it was completed, 32 ms a frame up to the frame in which
# the completing trigger fired.
string(REGEX MATCH " ([0-9]+):trg起動\\(FINISH\\)" finish "${log}")
if(NOT finish)
  fail("no frame of the completing trigger in the frame log")
endif()
math(EXPR best "32 * ${CMAKE_MATCH_1}")
file(READ ${WORK}/win/select.txt kept)
if(NOT kept MATCHES "engage_time:\t%*${LABEL}_\\?+\t${best} ")
  fail("the select file does not keep ${best} ms, the time of the completed run, for ${LABEL}:\n${kept}")
endif()

play(lose "${LOSE}" ${LOSE_FRAMES} log record)
if(NOT log MATCHES "${LOSE_LOG}" OR record MATCHES "status: @finish\n")
  fail("the losing player did not fail the mission:\n${record}")
endif()
expect_times_kept(lose)

# Straight and level with the gun held: the defences and the fighters must
# fight it, in ROOKIE and, where the case asks, in ACE.
set(straight "40 key KSPACE down\n")
if(NOT DEFINED STRAIGHT_FRAMES)
  set(STRAIGHT_FRAMES ${WIN_FRAMES})
elseif(NOT DEFINED ROOKIE_STRAIGHT_LOG)
  message(FATAL_ERROR "the straight flyer's frames are cut only where its defeat is checked")
endif()
play(straight "${straight}" ${STRAIGHT_FRAMES} log record)
if(log MATCHES "trg起動\\(FINISH\\)" OR record MATCHES "status: @finish\n")
  fail("a pilot flying straight with the gun held completed the mission:\n${record}")
endif()
if(DEFINED ROOKIE_STRAIGHT_LOG AND NOT log MATCHES "${ROOKIE_STRAIGHT_LOG}")
  fail("in ROOKIE, the pilot flying straight with the gun held was not beaten:\n${record}")
endif()
expect_times_kept(straight)
if(DEFINED ACE_STRAIGHT_LOG)
  set(rookie_select "${select}")
  string(APPEND select "selection: @difficulty ACE\n")
  play(straight_ace "${straight}" ${STRAIGHT_FRAMES} log record)
  set(select "${rookie_select}")
  if(NOT log MATCHES "${ACE_STRAIGHT_LOG}" OR record MATCHES "status: @finish\n")
    fail("in ACE, the pilot flying straight with the gun held was not beaten:\n${record}")
  endif()
  expect_times_kept(straight_ace)
endif()

# A second start on the winning run's files reads them back: the select file
# and the record come through whole and the best time is still there.
set(work ${WORK}/win)
file(READ ${work}/result.txt record_before)
file(WRITE ${work}/close.txt "30 close\n")
run_headless(${work} close.txt 100)
file(READ ${work}/game.log log)
if(log MATCHES "読めません|最後まで読めませんでした|データ\\([^)]*\\)の異常")
  fail("the kept files did not read back:\n${log}")
endif()
file(READ ${work}/select.txt kept_after)
file(READ ${work}/result.txt record_after)
if(NOT kept_after MATCHES "engage_time:\t%*${LABEL}_\\?+\t[1-9][0-9]* " OR NOT record_after STREQUAL record_before)
  fail("the second start lost the best time or the record:\n${kept_after}\n${record_after}")
endif()
check_counters(${work}/game.log)

expect_golden(${WORK}/win/frame.png ${GOLDEN} "the mission's first seconds")
