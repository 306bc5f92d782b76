# Runs the real program headless on the training mission with a damaged
# record file (result.txt) from an earlier attempt, as a cut write, a disk
# fault or a hand edit leaves it, and checks that the damage is reported
# with its line, that the attempt that reads it starts fresh, and that it
# reaches neither the HUD's target counter nor the best times of the select
# file; an earlier build's record with counts below 0 is flown without a
# report.
#   -DPROGRAM=<the game> -DDATA=<the data folder> -DWORK=<a scratch folder>
include(${CMAKE_CURRENT_LIST_DIR}/sample_data.cmake)
set(kept_select "selection: @difficulty VETERAN\nengage_time:\tTRAINING_?????????\t41000 52000 0 0 0\n")
set(head "difficulty:\t@veteran\nname: TRAINING\nstatus: @abort\n")
# The lines of the record an aborted attempt leaves, with one target
# destroyed.
string(CONCAT counts "sigma_count:\tSTART\t1\nsigma_count:\tTARGETS\t0\n")
string(CONCAT lives "life:\tPLAYER\t10\t1\t0\nlife:\tTARGET_1\t-1\t0\t1\nlife:\tTARGET_2\t20\t0\t0\n"
       "life:\tTARGET_3\t20\t0\t0\nlife:\tTARGET_4\t20\t0\t0\n")

# The player's game file, where a report is a log line and shows no box,
# with a frame log that tells whether the mission flew.
function(fresh)
  file(REMOVE_RECURSE ${WORK})
  copy_sample_data(${WORK} PLAYER)
  file(APPEND ${WORK}/data/public/game.txt "frame_log:\tframe.log\n")
  file(WRITE ${WORK}/select.txt "${kept_select}")
endfunction()

# Engages the training mission with the record in place and flies it for
# about six seconds (long enough for a mission that completed at once to
# show "MISSION COMPLETE!!"), then closes the window, which writes the
# record back. The HUD's read-outs go to trace.txt.
function(fly record)
  file(WRITE ${WORK}/result.txt "${record}")
  file(WRITE ${WORK}/script.txt "${engage_training}220 close\n")
  file(REMOVE ${WORK}/trace.txt ${WORK}/frame.log)
  run_headless(${WORK} script.txt 400 OZ_TRACE=trace.txt)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# The mission flew from a fresh start: the target counter read 0 of 4 all
# along, the record written back holds only counts an attempt can leave,
# and the best times are the ones kept.
function(expect_fresh_flight)
  if(NOT EXISTS ${WORK}/frame.log)
    fail("the mission was not flown")
  endif()
  file(READ ${WORK}/trace.txt trace)
  string(REGEX MATCHALL "gauge 430 [^\n]*" counted "${trace}")
  list(REMOVE_DUPLICATES counted)
  if(NOT counted MATCHES "^gauge 430 TGT +0/ +4$")
    fail("the target counter did not stay at 0 of 4: ${counted}")
  endif()
  file(STRINGS ${WORK}/result.txt lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^(difficulty:\t@veteran|name: TRAINING|status: @[a-z]+|record:\t[0-9]+)$"
       OR line MATCHES "^sigma_count:\t[A-Z_]+\t([0-9]|1[01])$"
       OR line MATCHES "^life:\t[A-Z_0-9]+\t-?[0-9.]+\t[0-9]\t[0-9]$")
      continue()
    endif()
    fail("the record written back holds a line no attempt leaves: ${line}")
  endforeach()
  file(STRINGS ${WORK}/select.txt times REGEX "^engage_time:\tTRAINING_")
  if(NOT times STREQUAL "engage_time:\tTRAINING_?????????\t41000 52000 0 0 0")
    fail("the training's best times changed: ${times}")
  endif()
endfunction()

# 1. Damaged records: each is reported with result.txt and its line, and the
#    attempt starts fresh from the mission's own data (the record's head is
#    four lines, its counts lines 5 and 6, its lives from line 7).
string(REPEAT "N" 200 long_name)
set(body "${counts}${lives}")
foreach(CASE past_budget past_kills twice negative no_kill no_trigger count_zz count_nan count_huge count_cut
             name_empty name_long)
  fresh()
  set(damaged "${head}record:\t41216\n${body}")
  if(CASE STREQUAL "past_budget")
    string(REPLACE "TARGET_1\t-1\t0\t1" "TARGET_1\t-1\t0\t2000000000" damaged "${damaged}")
    set(said "\\(8\\):result.txtの書式異常\\(life:\tTARGET_1\t-1\t0\t2000000000\\)")
  elseif(CASE STREQUAL "past_kills")
    # START keeps the one bunker destroyed; three would leave two more of
    # its subjects out of the attempt.
    string(REPLACE "sigma_count:\tSTART\t1" "sigma_count:\tSTART\t3" damaged "${damaged}")
    set(said "\\(5\\):result.txtの書式異常\\(sigma_count:\tSTART\t3\\)")
  elseif(CASE STREQUAL "twice")
    string(APPEND damaged "life:\tTARGET_1\t-1\t0\t1\n")
    set(said "\\(12\\):result.txtの書式異常\\(life:\tTARGET_1\t-1\t0\t1\\)")
  elseif(CASE STREQUAL "negative")
    string(REPLACE "TARGET_1\t-1\t0\t1" "TARGET_1\t-1\t0\t-5" damaged "${damaged}")
    set(said "\\(8\\):result.txtの書式異常\\(life:\tTARGET_1\t-1\t0\t-5\\)")
  elseif(CASE STREQUAL "no_kill")
    # A bunker's life starts at 20: only a kill takes it below 0.
    string(REPLACE "TARGET_1\t-1\t0\t1" "TARGET_1\t-1\t0\t0" damaged "${damaged}")
    set(said "\\(8\\):result.txtの書式異常\\(life:\tTARGET_1\t-1\t0\t0\\)")
  elseif(CASE STREQUAL "no_trigger")
    string(REPLACE "sigma_count:\tSTART\t1" "sigma_count:\tNOPE\t1" damaged "${damaged}")
    set(said "\\(5\\):result.txtに存在しないtrigger名\\(NOPE\\)")
  elseif(CASE MATCHES "^count_(zz|nan|huge)$")
    set(count ${CMAKE_MATCH_1})
    if(count STREQUAL "huge")
      set(count 99999999999)
    endif()
    string(REPLACE "sigma_count:\tSTART\t1" "sigma_count:\tSTART\t${count}" damaged "${damaged}")
    set(said "\\(5\\):result.txtの書式異常\\(sigma_count:\tSTART\t${count}\\)")
  elseif(CASE STREQUAL "count_cut")
    set(damaged "${head}record:\t41216\nsigma_count:\tST")
    set(said "\\(5\\):result.txtの書式異常\\(sigma_count:\tST\\)")
  else()
    if(CASE STREQUAL "name_empty")
      set(name "name:")
    else()
      set(name "name: ${long_name}")
    endif()
    string(REPLACE "name: TRAINING" "${name}" damaged "${damaged}")
    set(said "\\(2\\):ミッションのロードで失敗")
  endif()
  fly("${damaged}")
  expect_reported(${WORK} "ファイルresult.txt${said}")
  expect_fresh_flight()
endforeach()
unset(CASE)

# 2. The record an earlier build left after the player's crash, with counts
#    below 0: the counts change nothing, nothing is reported, and the
#    mission flies with every target standing.
fresh()
string(REPLACE "PLAYER\t10\t1\t0" "PLAYER\t-1\t1\t1" earlier "${head}record:\t41216\n${counts}${lives}")
string(REPLACE "TARGET_1\t-1\t0\t1" "TARGET_1\t20\t0\t0" earlier "${earlier}")
string(REPLACE "START\t1" "START\t-1" earlier "${earlier}")
string(REPLACE "TARGETS\t0" "TARGETS\t-1" earlier "${earlier}")
fly("${earlier}")
file(READ ${WORK}/mission.log text)
if(text MATCHES "result.txt")
  fail("the earlier build's record was reported:\n${text}")
endif()
expect_fresh_flight()

# 3. A set-up that fails on anything but the record keeps the last record.
fresh()
set(good "${head}record:\t41216\n${counts}${lives}")
file(READ ${WORK}/data/public/mission/training_player.txt player)
string(REGEX REPLACE "object_name:[^\n]*" "object_name: NO_SUCH_JET" player "${player}")
file(WRITE ${WORK}/data/public/mission/training_player.txt "${player}")
fly("${good}")
expect_reported(${WORK} "ミッションのセットアップに失敗")
file(READ ${WORK}/result.txt kept)
if(NOT kept STREQUAL good)
  fail("a set-up that failed on the player's jet changed the record:\n${kept}")
endif()
