# The real program on an X server (Xvfb) where each window its process
# holds is destroyed from outside, one window a run: in the menu, in
# flight, while the box of a damaged record waits over the game's window
# as the mission is set up, and while the configuration dialog is open.
# The windows are those the server has at that moment, found by each run
# (windows_xvfb.sh); the first run of a stage tells how many there are, and
# a run follows for each of the others. Whichever window goes (the game's,
# the hidden one its drawing is made on, a box's, the dialog's), the game
# ends as at a close: exit 0, one plain line on stderr that names the loss
# and the same at the end of its game log, no box left waiting (the text of
# a box that could not be answered on stderr), no sanitizer report and
# nothing unbalanced in its log, the select file kept, and the mission's
# record written where the mission flew, and only there. Skipped where the
# X tools of packages.txt are not installed.
#   -DPROGRAM=<the game> -DDATA=<the data folder> -DWORK=<a scratch folder>
include(${CMAKE_CURRENT_LIST_DIR}/xvfb_runs.cmake)
need_x_tools(Xvfb xdotool xwininfo)
set(stages menu flight record config)

# Each run in a folder of its own under the work folder: the sample data
# (the player's game file for the dialog, whose CONFIG is the menu's sixth
# row), the player's select file, and the script to the stage.
function(set_up_run folder stage)
  file(REMOVE_RECURSE ${folder})
  if(stage STREQUAL "config")
    copy_sample_data(${folder} PLAYER)
    file(WRITE ${folder}/script.txt "5 mouse move -280 -196\n7 mouse button 0 down\n8 mouse button 0 up\n")
  else()
    copy_sample_data(${folder})
    if(stage STREQUAL "menu")
      file(WRITE ${folder}/script.txt "")
    else()
      file(WRITE ${folder}/script.txt "${engage_training}")
    endif()
  endif()
  file(WRITE ${folder}/select.txt "${kept_select}")
  if(stage STREQUAL "record")
    file(WRITE ${folder}/result.txt "${damaged}")
  endif()
endfunction()

# Runs the runs at once, each windows_xvfb.sh in its folder <stage>.<n> with
# its standard error in run.err and its exit code in run.rc.
set(run_one "cd \"$1\" && shift && \"$@\" >run.out 2>run.err\necho $? >run.rc")
function(run_together)
  set(commands "")
  foreach(run IN LISTS ARGN)
    string(REPLACE "." ";" words "${run}")
    list(GET words 0 stage)
    list(GET words 1 nth)
    set_up_run(${WORK}/${run} ${stage})
    list(APPEND commands COMMAND sh -c "${run_one}" run ${WORK}/${run} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows_xvfb.sh
         ${PROGRAM} ${stage} ${nth})
  endforeach()
  execute_process(${commands} OUTPUT_QUIET ERROR_QUIET TIMEOUT 1200)
endfunction()

function(check_run run)
  string(REPLACE "." ";" words "${run}")
  list(GET words 0 stage)
  set(WORK ${WORK}/${run})
  file(READ ${WORK}/run.rc rc)
  string(STRIP "${rc}" rc)
  file(READ ${WORK}/run.err err)
  set(destroyed "(none)")
  if(EXISTS ${WORK}/destroyed.txt)
    file(READ ${WORK}/destroyed.txt destroyed)
    string(STRIP "${destroyed}" destroyed)
  endif()
  set(CASE "${stage}, window ${destroyed}")
  if(NOT rc EQUAL 0)
    fail("exit ${rc}")
  endif()
  expect_own_end("${err}")
  expect_reason_told("${err}" "${gone}")
  expect_boxes("${err}" ${stage})
  expect_log_ends_on(${WORK} "${gone}")
  expect_select_kept(${WORK})
  # A mission that flew is written back and recorded, on "@quit" as at a
  # close; none flew in the menu and the dialog, and the damaged record's
  # box waits as the mission is set up: unless the close waited behind the
  # box's events until a frame had flown (the frame log has a line for
  # each), the record stays as it was.
  set(flown FALSE)
  if(stage STREQUAL "flight")
    set(flown TRUE)
  elseif(stage STREQUAL "record" AND EXISTS ${WORK}/frame.log)
    file(STRINGS ${WORK}/frame.log flown REGEX "ozMission::exec0\\(")
  endif()
  if(flown)
    if(NOT EXISTS ${WORK}/result.txt OR NOT EXISTS ${WORK}/data/private/result.txt)
      fail("the mission was not written back and recorded")
    endif()
    file(READ ${WORK}/result.txt written)
    if(NOT written MATCHES "^difficulty:\t@veteran\nname: TRAINING\nstatus: @quit\n")
      fail("record file:\n${written}")
    endif()
  elseif(stage STREQUAL "record")
    file(READ ${WORK}/result.txt written)
    if(NOT written STREQUAL damaged OR EXISTS ${WORK}/data/private/result.txt)
      fail("the mission ended as it was set up rewrote the record:\n${written}")
    endif()
  elseif(EXISTS ${WORK}/result.txt OR EXISTS ${WORK}/data/private/result.txt)
    fail("a record was written where no mission flew")
  endif()
endfunction()

# The first window of each stage, all at once; then the others, four at
# once: the runs load the machine for each other, as a full suite does.
file(REMOVE_RECURSE ${WORK})
set(firsts "")
foreach(stage IN LISTS stages)
  list(APPEND firsts ${stage}.1)
endforeach()
run_together(${firsts})
set(others "")
foreach(stage IN LISTS stages)
  check_run(${stage}.1)
  file(STRINGS ${WORK}/${stage}.1/windows.txt listed)
  list(LENGTH listed count)
  # The game's window and the one its drawing is made on, at least.
  if(count LESS 2)
    set(CASE ${stage})
    fail("the server had ${count} windows: ${listed}")
  endif()
  foreach(nth RANGE 2 ${count})
    list(APPEND others ${stage}.${nth})
  endforeach()
endforeach()
set(batch "")
list(LENGTH others left)
foreach(run IN LISTS others)
  list(APPEND batch ${run})
  math(EXPR left "${left} - 1")
  list(LENGTH batch size)
  if(size EQUAL 4 OR left EQUAL 0)
    run_together(${batch})
    foreach(done IN LISTS batch)
      check_run(${done})
    endforeach()
    set(batch "")
  endif()
endforeach()
