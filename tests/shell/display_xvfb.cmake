# The real program on an X server (Xvfb) whose window goes from under it, in
# the menu, in a mission, in flight and back in the menu after a failed
# mission with typed text waiting, and as a mission is set up under its
# loading screen, whose thread draws meanwhile (run after run): destroyed
# from outside, or the server killed; its client killed in the menu, ten
# times over, as xkill does; the server killed while
# a box of a start without its files waits; and the box of a damaged record
# destroyed from outside, or SIGTERM, while it waits as the mission is set
# up. Run many times over, under the load of several at once: the window
# destroyed 30 frames into a mission's flight, and once its set-up under
# the loading screen has begun; and the server killed at staggered moments
# of the first seconds of the start, in the middle of whatever the start
# does then (opening the display, loading the GL library, making the
# window, the device and the loading screen).
# The game ends as at a close (the exit 0 of a SIGTERM) within the bound of
# the run, says why in one plain line on stderr and in its game log, keeps
# the select file, and leaves no sanitizer report and nothing unbalanced in
# its log. What the mission flew decides the record a loss leaves: one
# that flew a frame ends its attempt on "@quit", written back and
# recorded; one lost before its first frame flew (as it was set up, or set
# up and lost at once) is no attempt and leaves the record as it was. A
# mission set up whole that SIGTERM ended is recorded, flown or not. A box
# that could not be answered has its text on stderr. A server killed before the
# start reached it leaves no display: the start ends on the window's box.
# None ends through Xlib's own lines or a library's assertion. Skipped
# where the X tools of packages.txt are not installed.
#   -DPROGRAM=<the game> -DDATA=<the data folder> -DWORK=<a scratch folder>
#   -DGROUP=ends|killwindow|loading|closes|start
include(${CMAKE_CURRENT_LIST_DIR}/xvfb_runs.cmake)
need_x_tools(Xvfb xdotool)

# The training fails at its first trigger pass in the copy of "failed"
# (its aircraft counts as gone); the script answers RETURN, and 300 typed
# spaces at frame 50 wait in the queue when the window is destroyed, as the
# repeats of Space held through the mission pile up on a slow machine.
# In "flight", the same typed text waits, with Space held (the gun) from
# frame 30, when the window is destroyed in flight.
string(CONCAT failed_script "${engage_training}40 ${yes}\n42 mouse button 0 down\n43 mouse button 0 up\n")
set(flight_script "${engage_training}30 key KSPACE down\n")
foreach(i RANGE 1 300)
  string(APPEND failed_script "50 char 20\n")
  string(APPEND flight_script "50 char 20\n")
endforeach()

# The cases come in groups, one test each, so that they run beside the
# rest of the suite: each way of losing the window once (ends), the client
# killed in the menu ten times over (killwindow), the server killed, or the
# window destroyed, while the loading screen's thread draws (loading),
# which meets the loss in the middle of the GL driver's call at any of its
# points: run after run. The window destroyed in flight and under the
# loading screen a dozen times each (closes), and the server killed at a
# moment of the start from 0.1 to 2 seconds after it (start), run four at
# once: the runs load the machine for each other, as a full suite does,
# which is when the driver's calls meet the loss at their worst points.
set(together 1)
if(GROUP STREQUAL "ends")
  set(cases "menu close" "menu kill" "mission close" "mission kill" "failed close" "flight close" "loading close"
            "box kill" "record close" "record term")
elseif(GROUP STREQUAL "killwindow")
  set(cases "")
  foreach(i RANGE 1 10)
    list(APPEND cases "menu killwindow")
  endforeach()
elseif(GROUP STREQUAL "loading")
  set(cases "")
  foreach(i RANGE 1 10)
    list(APPEND cases "loading kill")
  endforeach()
  foreach(i RANGE 1 4)
    list(APPEND cases "loading close")
  endforeach()
elseif(GROUP STREQUAL "closes")
  set(cases "")
  foreach(i RANGE 1 12)
    list(APPEND cases "mission close" "loading close")
  endforeach()
  set(together 4)
elseif(GROUP STREQUAL "start")
  # The seconds after the start, each tenth from 0.1 to 2 once, in an
  # order that puts early and late ones side by side.
  set(cases "")
  foreach(i RANGE 0 19)
    math(EXPR tenths "(${i} * 7) % 20 + 1")
    if(tenths LESS 10)
      list(APPEND cases "start kill 0.${tenths}")
    else()
      math(EXPR whole "${tenths} / 10")
      math(EXPR rest "${tenths} % 10")
      list(APPEND cases "start kill ${whole}.${rest}")
    endif()
  endforeach()
  set(together 4)
else()
  message(FATAL_ERROR "unknown GROUP ${GROUP}")
endif()

# Each case in a folder of its own under the work folder.
function(set_up_case folder where)
  file(REMOVE_RECURSE ${folder})
  if(where STREQUAL "box")
    # No data here: the start's box about its game file waits on the screen.
    file(MAKE_DIRECTORY ${folder})
  elseif(where STREQUAL "failed" OR where STREQUAL "flight")
    # The player's game file: the mouse held for the game alone, and its
    # reports not shown in boxes.
    copy_sample_data(${folder} PLAYER)
  endif()
  if(where STREQUAL "failed")
    file(READ ${folder}/data/public/mission/training_fail.txt fail_trigger)
    string(REPLACE "@rest_self\t\t0" "@rest_self\t\t1" fail_trigger "${fail_trigger}")
    file(WRITE ${folder}/data/public/mission/training_fail.txt "${fail_trigger}")
  elseif(NOT where STREQUAL "box" AND NOT where STREQUAL "flight")
    copy_sample_data(${folder})
  endif()
  file(WRITE ${folder}/select.txt "${kept_select}")
  if(where MATCHES "^(menu|box|start)$")
    file(WRITE ${folder}/script.txt "")
  elseif(where STREQUAL "failed" OR where STREQUAL "flight")
    file(WRITE ${folder}/script.txt "${${where}_script}")
  else()
    file(WRITE ${folder}/script.txt "${engage_training}")
  endif()
  if(where STREQUAL "record")
    file(WRITE ${folder}/result.txt "${damaged}")
  endif()
endfunction()

# A run of the batch: display_xvfb.sh in the case's folder, its standard
# error in run.err and its exit code in run.rc.
set(run_one "cd \"$1\" && shift && \"$@\" >run.out 2>run.err\necho $? >run.rc")
set(no_window "MessageBox\\[Brenvolta\\]: ウィンドウの生成に失敗しました\n")
function(check_case folder where how)
  file(READ ${folder}/run.rc rc)
  string(STRIP "${rc}" rc)
  file(READ ${folder}/run.err err)
  set(WORK ${folder})
  # A start that failed (the box's) exits with 1, one that was closed with 0.
  # A server killed at the start before the game reached it leaves no
  # display to show the game on: the start ends on the window's box.
  set(expected 0)
  set(unreached FALSE)
  if(where STREQUAL "box")
    set(expected 1)
  elseif(where STREQUAL "start" AND rc EQUAL 1 AND err MATCHES "${no_window}" AND NOT err MATCHES "the game ends")
    set(expected 1)
    set(unreached TRUE)
  endif()
  if(NOT rc EQUAL expected)
    fail("exit ${rc}")
  endif()
  if(NOT unreached)
    math(EXPR reached "${reached} + 1")
    set(reached ${reached} PARENT_SCOPE)
  endif()
  expect_own_end("${err}")
  if(unreached)
    expect_select_kept(${WORK})
    return()
  endif()
  # Why the game ends, once, in plain words: no request or resource of the
  # X server.
  set(reason "")
  if(how STREQUAL "close")
    set(reason "${gone}")
  elseif(how STREQUAL "kill" OR how STREQUAL "killwindow")
    set(reason "${lost}")
  endif()
  expect_reason_told("${err}" "${reason}")
  if(err MATCHES "request [0-9]|resource 0x")
    fail("the reason names the X server's requests")
  endif()
  if(where STREQUAL "box")
    # The box's answer is the lost server: the start's box, which could not
    # be answered, tells its own text on stderr, and so does the last box,
    # with no screen left.
    if(NOT err MATCHES "${lost}\nMessageBox\\[Brenvolta\\]: データファイル\\(game.txt\\)を開けませんでした\n")
      fail("the lost server did not end the box, or the start box's text was lost")
    endif()
    file(READ ${WORK}/select.txt select)
    if(NOT select STREQUAL kept_select)
      fail("the select file was touched:\n${select}")
    endif()
    return()
  endif()
  expect_boxes("${err}" ${where})
  expect_log_ends_on(${WORK} "${reason}")
  expect_select_kept(${WORK})
  # A mission that flew is written back and recorded: the frame log has a
  # line for each frame flown (the runs of "failed" and "flight", on the
  # player's game file, log no frames: they flew up to frame 60). So is one
  # set up whole that SIGTERM ended, flown or not. A loss that came before
  # its first frame flew ends the game where it stands and leaves the
  # record as it was: the window lost as the mission was set up under its
  # loading screen, or set up and lost at once (none stood before), or the
  # damaged record's box destroyed (unless the close waited behind the
  # box's events until a frame had flown).
  set(flown "")
  if(where MATCHES "^(failed|flight)$")
    set(flown YES)
  elseif(where MATCHES "^(mission|loading|record)$" AND EXISTS ${WORK}/frame.log)
    file(STRINGS ${WORK}/frame.log flown REGEX "ozMission::exec0\\(")
  endif()
  set(recorded "${flown}")
  if(where STREQUAL "record" AND how STREQUAL "term")
    set(recorded YES)
  endif()
  if(where STREQUAL "record" AND NOT recorded)
    file(READ ${WORK}/result.txt written)
    if(NOT written STREQUAL damaged OR EXISTS ${WORK}/data/private/result.txt)
      fail("the mission ended as it was set up rewrote the record:\n${written}")
    endif()
  elseif(where MATCHES "^(mission|loading)$" AND NOT recorded)
    if(EXISTS ${WORK}/result.txt OR EXISTS ${WORK}/data/private/result.txt)
      fail("the mission lost before its first frame flew was recorded")
    endif()
  endif()
  if(recorded)
    if(NOT EXISTS ${WORK}/result.txt OR NOT EXISTS ${WORK}/data/private/result.txt)
      fail("the mission was not written back and recorded")
    endif()
    file(READ ${WORK}/result.txt written)
    if(NOT written MATCHES "^difficulty:\t@veteran\nname: TRAINING\nstatus: " OR written MATCHES "2000000000")
      fail("record file:\n${written}")
    endif()
    # Lost in flight, or ended by SIGTERM, the attempt ends as at a close.
    if((where MATCHES "^(mission|loading|flight)$" OR how STREQUAL "term") AND NOT written MATCHES "\nstatus: @quit\n")
      fail("the attempt did not end on @quit:\n${written}")
    endif()
  endif()
  if(where STREQUAL "failed" OR where STREQUAL "flight")
    # The failed attempt's record, and the close taken at once: the game's
    # stderr and its log have the reason alone (no device reported every
    # frame while the close waited), and a few frames at most were drawn
    # after the window had gone from the server.
    if(where STREQUAL "failed" AND NOT written MATCHES "\nstatus: @fail\n")
      fail("the failed attempt was not recorded:\n${written}")
    endif()
    file(READ ${WORK}/game.log log)
    if(err MATCHES "#\\[oz" OR log MATCHES "未取得")
      fail("reports beside the reason:\n${log}")
    endif()
    file(READ ${WORK}/closed_at.txt closed_at)
    file(STRINGS ${WORK}/trace.txt presents REGEX "^present [0-9]+")
    list(GET presents -1 last)
    string(REGEX MATCH "[0-9]+" last "${last}")
    math(EXPR after "${last} - ${closed_at}")
    if(after GREATER 60)
      fail("the game went on for ${after} frames after its window was destroyed at frame ${closed_at}")
    endif()
  endif()
endfunction()

# The cases in batches of `together`, run at once, each checked once its
# batch has ended; `reached` counts those whose loss the game met.
file(REMOVE_RECURSE ${WORK})
set(reached 0)
list(LENGTH cases count)
set(index 0)
set(batch "")
set(commands "")
foreach(CASE IN LISTS cases)
  math(EXPR index "${index} + 1")
  separate_arguments(words UNIX_COMMAND "${CASE}")
  list(GET words 0 where)
  list(GET words 1 how)
  set(after "")
  list(LENGTH words length)
  if(length GREATER 2)
    list(GET words 2 after)
  endif()
  set_up_case(${WORK}/${index} ${where})
  list(APPEND commands COMMAND sh -c "${run_one}" run ${WORK}/${index} ${CMAKE_CURRENT_LIST_DIR}/display_xvfb.sh
       ${PROGRAM} ${how} ${where} ${after})
  list(APPEND batch ${index})
  list(LENGTH batch size)
  if(size EQUAL together OR index EQUAL count)
    execute_process(${commands} OUTPUT_QUIET ERROR_QUIET TIMEOUT 900)
    foreach(done IN LISTS batch)
      math(EXPR at "${done} - 1")
      list(GET cases ${at} CASE)
      separate_arguments(words UNIX_COMMAND "${CASE}")
      list(GET words 0 where)
      list(GET words 1 how)
      set(CASE "run ${done}, ${CASE}")
      check_case(${WORK}/${done} ${where} ${how})
    endforeach()
    set(batch "")
    set(commands "")
  endif()
endforeach()
# A kill that came before the game had its display tests nothing of the
# loss: some of the start's must reach the game.
unset(CASE)
if(GROUP STREQUAL "start" AND reached EQUAL 0)
  fail("no kill reached the game: every start ended before it had its display")
endif()
