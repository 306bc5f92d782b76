# Runs the real program headless on damaged copies of the sample data set and
# checks that what the player keeps (the select file, the record file, the
# private copies) is never lost, that names the game writes stay inside its
# folder, that a mission ended by a signal is written back like an aborted
# one, also as it is set up, before its first frame flew, that a close at
# the top of a frame comes before the completion due in it, and that every
# damaged run reports what it met and ends with 0, or with 1 where the
# damage ends the game on an error.
#   -DPROGRAM=<the game> -DDATA=<the data folder> -DWORK=<a scratch folder>
include(${CMAKE_CURRENT_LIST_DIR}/sample_data.cmake)
set(kept_select "selection: @difficulty VETERAN\nengage_time:\tTRAINING_?????????\t41000 52000 0 0 0\n")
set(kept_record "difficulty:\t@veteran\nname: TRAINING\nstatus: @abort\nrecord:\t41216\nsigma_count:\tNOPE\t1\n")
set(kept_part "# the player's own jet, cut after its first line\n")

# A fresh copy of the data set with the player's kept files in place.
function(fresh)
  file(REMOVE_RECURSE ${WORK})
  copy_sample_data(${WORK})
  # The folders that parts are written back into (writing makes none).
  file(GLOB folders LIST_DIRECTORIES true RELATIVE ${DATA}/public ${DATA}/public/*)
  foreach(folder IN LISTS folders)
    if(IS_DIRECTORY ${DATA}/public/${folder})
      file(MAKE_DIRECTORY ${WORK}/data/private/${folder})
    endif()
  endforeach()
  file(WRITE ${WORK}/select.txt "${kept_select}")
  file(WRITE ${WORK}/result.txt "${kept_record}")
endfunction()

# Runs the game with a script of events; the exit code must be 0.
macro(play script)
  file(WRITE ${WORK}/script.txt "${script}")
  hang_guard(600 guard)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${headless} OZ_SCRIPT=script.txt OZ_FRAMES=600 ${PROGRAM} ${ARGN}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${guard})
  if(NOT rc EQUAL 0)
    fail("exit ${rc}")
  endif()
endmacro()

# The same for a run that ends on an error: the exit code must be 1.
macro(play_to_error script)
  file(WRITE ${WORK}/script.txt "${script}")
  hang_guard(600 guard)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${headless} OZ_SCRIPT=script.txt OZ_FRAMES=600 ${PROGRAM} ${ARGN}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${guard})
  if(NOT rc EQUAL 1)
    fail("exit ${rc} from a run that ends on an error")
  endif()
endmacro()

function(expect_file name text)
  if(NOT EXISTS ${WORK}/${name})
    fail("${name} is gone")
  endif()
  file(READ ${WORK}/${name} now)
  if(NOT now STREQUAL text)
    fail("${name} changed:\n${now}")
  endif()
endfunction()

function(expect_said pattern)
  if(NOT RUN)
    set(RUN ${WORK})
  endif()
  expect_reported(${RUN} "${pattern}")
endfunction()

# "MISSION ABORT?" by Escape, and yes.
string(CONCAT abort "60 key KESCAPE down\n61 key KESCAPE up\n"
                    "66 mouse move -55 17\n68 mouse button 0 down\n69 mouse button 0 up\n")

# 1. A menu file that is empty, or whose include fails, is no complete menu:
#    the select file stays as it was. An empty one gives no menu to show,
#    which ends the game on its box.
foreach(damage empty include)
  fresh()
  if(damage STREQUAL "empty")
    file(WRITE ${WORK}/data/public/menu/menu.txt "")
    play_to_error("30 close\n")
    expect_said("データファイル\\(game.txt\\)のメニューを表示できません")
  else()
    file(APPEND ${WORK}/data/public/menu/menu.txt "@include ..\\outside.txt\n")
    play("30 close\n")
  endif()
  expect_file(select.txt "${kept_select}")
  expect_said("選択ファイル\\(select.txt\\)は書き換えません")
endforeach()
expect_said("menu.txt\\)を最後まで読めませんでした")

# 2. A record that names a trigger the mission does not have is reported
#    with its line; the mission starts fresh, and the set-down's record
#    replaces the damaged one.
fresh()
play("${engage_training}100 close\n")
file(READ ${WORK}/result.txt replaced)
if(replaced MATCHES "NOPE" OR NOT replaced MATCHES "^difficulty:\t@veteran\nname: TRAINING\n")
  fail("the damaged record was not replaced:\n${replaced}")
endif()
expect_said("result.txt\\(5\\):result.txtに存在しないtrigger名\\(NOPE\\)")
expect_not_reported(${WORK} "ミッションのセットアップに失敗" "the damaged record failed the mission's setup")

# 3. A part file cut to its comment is refused; the mission does not start,
#    which ends the game on that error, and the player's copy is not
#    written over.
fresh()
file(REMOVE ${WORK}/result.txt)
file(WRITE ${WORK}/data/private/aircraft/lance_body.txt "${kept_part}")
play_to_error("${engage_training}${abort}100 close\n")
expect_file(data/private/aircraft/lance_body.txt "${kept_part}")
expect_said("ozPart\\(lance_body.txt\\):読み込みデータ\\(\\)の判別に失敗しました")
file(GLOB_RECURSE written ${WORK}/data/private/*)
list(LENGTH written count)
if(NOT count EQUAL 1)
  fail("files written back: ${written}")
endif()

# 4. Names the game writes that leave its folder, or name a place
#    absolutely, are refused, and the game goes on without those files. The
#    absolute name is the game's own folder seen through /proc, so that the
#    line stays short wherever the work folder lies (the game file's lines
#    end at 63 bytes); the player's record there must stay.
fresh()
file(MAKE_DIRECTORY ${WORK}/game)
file(READ ${WORK}/data/public/game.txt game)
string(REPLACE "select_filename:\tselect.txt" "select_filename:\t..\\select.txt" game "${game}")
string(REPLACE "result_filename:\tresult.txt" "result_filename:\t/proc/self/cwd/result.txt" game "${game}")
string(REPLACE "game_log:\tgame.log" "game_log:\t../game.log" game "${game}")
file(COPY ${WORK}/data DESTINATION ${WORK}/game)
file(WRITE ${WORK}/game/data/public/game.txt "${game}")
file(WRITE ${WORK}/game/result.txt "${kept_record}")
file(WRITE ${WORK}/game/script.txt "${engage_training}${abort}100 close\n")
hang_guard(600 guard)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${headless} OZ_SCRIPT=script.txt OZ_FRAMES=600 ${PROGRAM}
  WORKING_DIRECTORY ${WORK}/game RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${guard})
if(NOT rc EQUAL 0)
  fail("exit ${rc} with names outside the game's folder")
endif()
expect_file(select.txt "${kept_select}")
expect_file(result.txt "${kept_record}")
expect_file(game/result.txt "${kept_record}")
if(EXISTS ${WORK}/game.log)
  fail("a log was written outside the game's folder")
endif()
set(RUN ${WORK}/game)
expect_said("ログファイル\\(../game.log\\)を開けません")
expect_said("ozMenu::seva_record\\(\\):ファイル\\(\\.\\.\\\\select.txt\\)が開けません")
expect_said("記録ファイル\\(/proc/self/cwd/result.txt\\)を作成できません")
unset(RUN)

# 7. A command line of options only names no game file: "game.txt" is not
#    taken, and the game says so and ends on that error with 1.
fresh()
play_to_error("" -Pdata/public/)
expect_said("MessageBox\\[Brenvolta\\]: データファイル\\(\\)を開けませんでした")

# 8. A data root longer than the root's 63 bytes (an absolute folder easily
#    is) ends the start on one box that says the argument is too long, with
#    1: the game neither cuts it nor plays data/public in its place, so no
#    game log is opened and no mission flies.
fresh()
string(REPEAT "r" 64 long_root)
play_to_error("${engage_training}60 close\n" -P${WORK}/${long_root}/public/)
string(REGEX MATCHALL "MessageBox\\[[^\n]*" boxes "${err}")
if(NOT boxes MATCHES "^MessageBox\\[Brenvolta\\]: コマンドラインの引数が長すぎます\\([^;]*\\)$")
  fail("not one box of the argument that is too long: ${boxes}")
endif()
if(EXISTS ${WORK}/game.log OR EXISTS ${WORK}/mission.log OR EXISTS ${WORK}/frame.log)
  fail("the game started on a data root it could not take")
endif()
expect_file(select.txt "${kept_select}")

# 9. A mission ended by the window's close is written back and recorded like
#    one ended through "MISSION ABORT?"; so is one ended by a signal, which
#    posts that close.
fresh()
file(REMOVE ${WORK}/result.txt)
play("${engage_training}60 close\n")
if(NOT EXISTS ${WORK}/data/private/result.txt OR NOT EXISTS ${WORK}/result.txt)
  fail("a mission ended by a close was not written back and recorded")
endif()
file(READ ${WORK}/result.txt record)
if(NOT record MATCHES "^difficulty:\t@veteran\nname: TRAINING\nstatus: ")
  fail("record file:\n${record}")
endif()
expect_said("input=[0-9]+,trigger=[0-9]+,exec=[0-9]+,judge=[0-9]+,update=[0-9]+,count=[0-9]+")

# A signal that ends the game (SIGTERM, or SIGHUP as a closed terminal
# sends) comes once the mission has flown a frame (its frame log, written
# out at the top of each pass of the loop, has the frame's line): the game ends
# through its quit path with 0, the mission written back and recorded and
# the select file saved. A hangup ignored from the start (nohup) leaves the
# game flying (30 frames more are presented) until SIGTERM ends it.
find_program(SH sh)
if(SH)
  set(wait_flying "while ! grep -qs 'ozMission::exec0(' frame.log && kill -0 $pid 2>/dev/null; do sleep 0.1; done")
  set(presented "$(grep -c ^present trace.txt)")
  set(flies_on "n=${presented}; while kill -0 $pid 2>/dev/null && [ ${presented} -lt $((n + 30)) ]; do sleep 0.1; done; kill -0 $pid 2>/dev/null || exit 3")
  foreach(CASE TERM HUP nohup)
    fresh()
    file(REMOVE ${WORK}/result.txt ${WORK}/select.txt)
    file(WRITE ${WORK}/script.txt "${engage_training}")
    if(CASE STREQUAL "nohup")
      set(run "trap '' HUP; \"$0\" & pid=$!; ${wait_flying}; kill -HUP $pid; ${flies_on}; kill -TERM $pid; wait $pid")
    else()
      set(run "\"$0\" & pid=$!; ${wait_flying}; kill -${CASE} $pid; wait $pid")
    endif()
    hang_guard(6000 guard)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env ${headless} OZ_SCRIPT=script.txt OZ_FRAMES=1000000 OZ_TRACE=trace.txt ${SH} -c
              "${run}" ${PROGRAM}
      WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${guard})
    if(rc EQUAL 3)
      fail("the game ended at an ignored hangup")
    elseif(NOT rc EQUAL 0)
      fail("exit ${rc} after the signal")
    endif()
    foreach(saved data/private/result.txt result.txt select.txt)
      if(NOT EXISTS ${WORK}/${saved})
        fail("${saved} was not written at the end")
      endif()
    endforeach()
  endforeach()
  unset(CASE)
endif()

# 10. Every end of a mission set up whole writes its record and writes it
#     back, also a close or a signal taken as the set-up ended, before its
#     first frame flew: here over the record of an aborted attempt with
#     three of the four bunkers down, which the set-up reads. The script's
#     close at frame 23 is taken at the top of the frame after ENGAGE's
#     set-up, one at frame 24 once a frame has flown. SIGTERM sent as the
#     mission is set up (its mission log is made first) is taken there too,
#     as the set-up ends, or on a loaded machine a few frames later. Each
#     record ends on "@quit", the bunkers still down in it. The frame log,
#     opened as the set-up ends, has a line "ozMission::exec0" for each
#     frame flown.
string(CONCAT aborted "difficulty:\t@veteran\nname: TRAINING\nstatus: @abort\nrecord:\t41216\n"
       "sigma_count:\tSTART\t3\nsigma_count:\tTARGETS\t0\nlife:\tPLAYER\t100\t0\t0\n"
       "life:\tTARGET_1\t-1\t0\t1\nlife:\tTARGET_2\t-1\t0\t1\nlife:\tTARGET_3\t-1\t0\t1\n"
       "life:\tTARGET_4\t20\t0\t0\n")
function(frames_flown variable)
  if(NOT EXISTS ${WORK}/frame.log)
    fail("the mission was not set up")
  endif()
  file(STRINGS ${WORK}/frame.log flown REGEX "ozMission::exec0\\(")
  list(LENGTH flown count)
  set(${variable} ${count} PARENT_SCOPE)
endfunction()
function(expect_recorded status flown)
  file(READ ${WORK}/result.txt record)
  if(NOT record MATCHES "\nstatus: ${status}\n" OR NOT record MATCHES "\nlife:\tTARGET_3\t-1\t0\t1\n"
     OR NOT EXISTS ${WORK}/data/private/result.txt)
    fail("the attempt that flew ${flown} frames was not written back and recorded on ${status}:\n${record}")
  endif()
endfunction()
foreach(close 23 24)
  fresh()
  file(WRITE ${WORK}/result.txt "${aborted}")
  play("${engage_training}${close} close\n")
  frames_flown(flown)
  math(EXPR expected "${close} - 23")
  if(NOT flown EQUAL expected)
    fail("the close at frame ${close} came after ${flown} frames of the mission, not ${expected}")
  endif()
  expect_recorded(@quit ${flown})
endforeach()
if(SH)
  fresh()
  file(WRITE ${WORK}/result.txt "${aborted}")
  file(WRITE ${WORK}/script.txt "${engage_training}")
  hang_guard(6000 guard)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${headless} OZ_SCRIPT=script.txt OZ_FRAMES=1000000 ${SH} -c
            "\"$0\" & pid=$!; while [ ! -e mission.log ] && kill -0 $pid 2>/dev/null; do sleep 0.01; done; kill -TERM $pid; wait $pid"
            ${PROGRAM}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${guard})
  if(NOT rc EQUAL 0)
    fail("exit ${rc} after SIGTERM during the set-up")
  endif()
  frames_flown(flown)
  expect_recorded(@quit ${flown})
endif()

# 11. A close taken at the top of a frame ends the mission before anything
#     of that frame runs: a completion due in that frame's trigger pass
#     never comes. In a copy whose FINISH trigger holds from the mission's
#     32nd frame on (a timer of 1 s), the close at frame 54 is taken at the
#     top of that frame, after 31 frames flown, and the attempt ends on
#     "@quit"; the close a frame later finds the completion shown
#     ("trg起動(FINISH)" in the frame log), and the attempt is recorded
#     complete.
foreach(close 54 55)
  fresh()
  file(WRITE ${WORK}/result.txt "${aborted}")
  set(finish ${WORK}/data/public/mission/finish_done.txt)
  file(READ ${finish} trigger)
  string(REPLACE "@flag\t\t\t\tDONE" "@timer\t\t\t1" trigger "${trigger}")
  file(WRITE ${finish} "${trigger}")
  play("${engage_training}${close} close\n")
  frames_flown(flown)
  file(READ ${WORK}/frame.log log)
  if(close EQUAL 54)
    if(NOT flown EQUAL 31 OR log MATCHES "trg起動\\(FINISH\\)")
      fail("the close at the top of the completion's frame did not end the mission first "
           "(${flown} frames flown)")
    endif()
    expect_recorded(@quit ${flown})
  else()
    if(NOT log MATCHES "trg起動\\(FINISH\\)")
      fail("the copy's training was not complete at its 32nd frame (${flown} frames flown)")
    endif()
    expect_recorded(@finish ${flown})
  endif()
endforeach()
