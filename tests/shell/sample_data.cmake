# The sample data set copied for a run of the real program: its public
# folder, the private folders the game writes back into, and the game file
# with the developers' settings (a framed window, errors in message boxes,
# the frame log), so that a run shows every report and logs every frame.
# The player's game file itself is run by play_headless.cmake.
#   copy_sample_data(<folder>)             the data under <folder>/data
#   copy_sample_data(<folder> PLAYER)      the game file as shipped
# The settings of a headless run: no screen, no sound, boxes on stderr,
# the virtual clock, and a home inside the script's work folder (WORK), so
# that no run reads or writes the player's files; run_headless gives each
# run folder a home of its own.
include(${CMAKE_CURRENT_LIST_DIR}/../support/own_home.cmake)
# That home lies beside the work folder, which scripts empty and make
# anew, and its folders are made here, so that a run started on these
# settings finds them (the GL driver's shader cache among them).
set(headless SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy OZ_MSGBOX=stderr OZ_CLOCK=virtual)
if(DEFINED WORK)
  own_home(${WORK}.home work_home)
  list(APPEND headless ${work_home})
endif()

# The wall-clock guard of a run of <frames> frames, in seconds, into
# <variable>. The frames end every run (OZ_FRAMES, or the script's close);
# the guard only stops a run that hangs, so it allows a second a frame and
# ten minutes more: a machine loaded many times over by parallel tests and
# builds never meets it.
#   hang_guard(<frames> <variable>)
function(hang_guard frames variable)
  math(EXPR seconds "600 + ${frames}")
  set(${variable} ${seconds} PARENT_SCOPE)
endfunction()

# A dialog's "yes" and "no" (or "RETURN" and "RETRY"), from the middle of
# the screen where a dialog puts the cursor (400 x 450): the labels stand
# from x 320 and 448, y 466 to 482.
set(yes "mouse move -56 24")
set(no "mouse move 64 24")

# The menu from its start into the training mission: MISSIONS opens,
# TRAINING asks "ENGAGE?", yes (the cursor starts at the middle of the
# screen). A script goes on from frame 24.
string(CONCAT engage_training "5 mouse move -300 -276\n7 mouse button 0 down\n8 mouse button 0 up\n"
       "12 mouse move 80 17\n14 mouse button 0 down\n15 mouse button 0 up\n"
       "20 mouse move -55 17\n22 mouse button 0 down\n23 mouse button 0 up\n")

# The menu from its start into the n-th mission of the campaign: MISSIONS
# opens, then CAMPAIGN (a row lower in development mode, where EDITOR stands
# above it), a click on the mission's letters beside its hexagon (34
# pixels below the one before, 12 further right) and yes to "ENGAGE?". The
# missions before it must be completed in the select file, so that it is
# open. A script goes on from frame 34.
#   engage_campaign(<variable> <mission, 1 to 4> [PLAYER])
function(engage_campaign variable mission)
  if("${ARGN}" STREQUAL "PLAYER")
    set(campaign 33)
  else()
    set(campaign 49)
  endif()
  math(EXPR dx "20 + 12 * (${mission} - 1)")
  math(EXPR dy "33 + 34 * (${mission} - 1)")
  string(CONCAT script "5 mouse move -300 -276\n7 mouse button 0 down\n8 mouse button 0 up\n"
         "12 mouse move 80 ${campaign}\n14 mouse button 0 down\n15 mouse button 0 up\n"
         "20 mouse move ${dx} ${dy}\n22 mouse button 0 down\n23 mouse button 0 up\n"
         "30 mouse move -55 17\n32 mouse button 0 down\n33 mouse button 0 up\n")
  set(${variable} "${script}" PARENT_SCOPE)
endfunction()

# The lines of a recorded pilot (tests/shell/pilots/<name>.txt) before a
# frame, as script lines: the start of its flight.
#   pilot_before(<variable> <name> <frame>)
function(pilot_before variable name frame)
  file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pilots/${name}.txt lines)
  set(script "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^[0-9]+" at "${line}")
    if(at LESS ${frame})
      string(APPEND script "${line}\n")
    endif()
  endforeach()
  set(${variable} "${script}" PARENT_SCOPE)
endfunction()

# A failed check ends the script with the run's standard error; a script
# that loops over cases (CASE) names the case.
function(fail text)
  if(DEFINED CASE)
    set(text "${CASE}: ${text}")
  endif()
  message(FATAL_ERROR "${text}\n--- stderr:\n${err}")
endfunction()

function(copy_sample_data folder)
  file(MAKE_DIRECTORY ${folder}/data/private/mission ${folder}/data/private/hud ${folder}/data/private/aircraft)
  # Every private folder of the data set (each holds a .keep), such as the
  # folders a mission's generated objects are written back into.
  file(GLOB_RECURSE keeps "${DATA}/private/*.keep")
  foreach(keep IN LISTS keeps)
    get_filename_component(kept ${keep} DIRECTORY)
    file(RELATIVE_PATH kept ${DATA}/private ${kept})
    file(MAKE_DIRECTORY ${folder}/data/private/${kept})
  endforeach()
  file(COPY ${DATA}/public DESTINATION ${folder}/data)
  if(NOT "${ARGN}" STREQUAL "PLAYER")
    file(APPEND ${folder}/data/public/game.txt "develop:\t@develop\nframe_log:\tframe.log\n")
  endif()
endfunction()

# The recorded pilots (tests/shell/pilots) are the keys an autopilot
# pressed, written down frame by frame with the stick keys moving the stick
# by <press> on their press and by <held> in every frame they were held after
# (training, STRIKE and VALLEY_RUN with 8192 and 2048, INTERCEPT with
# 12288 and 3072): a key pair's step and repeat. A replay sets those steps
# in its copy of the data, so that the same keys fly the same flight
# whatever steps the game ships with.
#   use_recorded_key_steps(<folder> <press> <held>)
function(use_recorded_key_steps folder press held)
  set(input ${folder}/data/public/input.txt)
  file(READ ${input} text)
  string(REGEX REPLACE "(@digital_(aileron|elevator|rudder)\t[^\n]*65535)  -?[0-9]+ -?[0-9]+\n"
         "\\1  ${press} ${held}\n" steps "${text}")
  string(REGEX MATCHALL "@digital_(aileron|elevator|rudder)\t[^\n]*  ${press} ${held}\n" set_lines "${steps}")
  list(LENGTH set_lines count)
  if(NOT count EQUAL 3)
    message(FATAL_ERROR "the stick keys' lines of ${input} are not where the recorded pilots' steps go")
  endif()
  file(WRITE ${input} "${steps}")
endfunction()

# A log left balanced: every counter it lists at zero, and nothing
# mismatched, freed badly, freed twice or left in use. The number of
# counter lines goes into <count>.
#   expect_balanced(<log text> <what it is> <count>)
function(expect_balanced text what count)
  string(REGEX MATCHALL "カウンター\\([^)]*\\):現在\\( *[-0-9]+\\)" counters "${text}")
  foreach(counter IN LISTS counters)
    if(NOT counter MATCHES "現在\\(   0\\)$")
      fail("unbalanced in ${what}: ${counter}")
    endif()
  endforeach()
  if(text MATCHES "ミスマッチ|開放不良|開放不足|過剰開放|初期状態ではありません")
    fail("${what} left something unbalanced:\n${text}")
  endif()
  list(LENGTH counters lines)
  set(${count} ${lines} PARENT_SCOPE)
endfunction()

# The game log of a run in the folder ends through the game's quit path
# ("game end") with every counter back at 0 and nothing left unbalanced.
#   expect_game_end(<folder>)
function(expect_game_end folder)
  file(READ ${folder}/game.log log)
  if(NOT log MATCHES "game end")
    fail("the game did not end through its quit path:\n${log}")
  endif()
  expect_balanced("${log}" "the game log" counters)
endfunction()

# A report that must be in the run's standard error (the variable err of
# the caller) or in one of the logs the game wrote into the folder; one
# that must be in none of them.
#   expect_reported(<folder> <pattern>)
#   expect_not_reported(<folder> <pattern> <what it would mean>)
function(reported_text folder out)
  file(GLOB logs ${folder}/*.log)
  set(all "${err}")
  foreach(log IN LISTS logs)
    file(READ ${log} text)
    string(APPEND all "${text}")
  endforeach()
  set(${out} "${all}" PARENT_SCOPE)
endfunction()
function(expect_reported folder pattern)
  reported_text(${folder} all)
  if(NOT all MATCHES "${pattern}")
    fail("not reported: ${pattern}")
  endif()
endfunction()
function(expect_not_reported folder pattern what)
  reported_text(${folder} all)
  if(all MATCHES "${pattern}")
    fail("${what}")
  endif()
endfunction()

# Runs the game headless in <folder>, with its home in <folder>/home, on
# its script file for at most <frames> frames, with any further VAR=value
# settings (they may name another config folder); an exit other than 0 or
# a message box fails the test. The game's stderr is left in err. The
# frames end the run; only a hang meets its guard (hang_guard).
#   run_headless(<folder> <script> <frames> [VAR=value ...])
function(run_headless folder script frames)
  foreach(setting IN LISTS ARGN)
    if(NOT setting MATCHES "^[A-Z_][A-Z_0-9]*=")
      message(FATAL_ERROR "run_headless: \"${setting}\" is not a VAR=value setting")
    endif()
  endforeach()
  hang_guard(${frames} timeout)
  own_home(${folder} home)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${headless} ${home} OZ_SCRIPT=${script} OZ_FRAMES=${frames} ${ARGN} ${PROGRAM}
    WORKING_DIRECTORY ${folder} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${timeout})
  set(err "${err}" PARENT_SCOPE)
  if(NOT rc EQUAL 0)
    fail("exit ${rc} in ${folder}")
  endif()
  if(err MATCHES "MessageBox")
    fail("a message box was shown in ${folder}")
  endif()
endfunction()

# A picture of the run against its golden picture, with the comparer the
# test was given (-DCOMPARE); with OZ_UPDATE_GOLDEN=1 the picture becomes
# the golden first. A difference fails the test.
#   expect_golden(<picture> <golden> <what the picture shows>)
function(expect_golden picture golden what)
  if("$ENV{OZ_UPDATE_GOLDEN}" STREQUAL "1")
    file(COPY_FILE ${picture} ${golden})
  endif()
  execute_process(COMMAND ${COMPARE} ${golden} ${picture} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("${what} differ from ${golden}: ${out}${err}(picture in ${picture})")
  endif()
endfunction()

# The pattern is in the text exactly once.
function(expect_once text pattern)
  string(REGEX MATCHALL "${pattern}" found "${text}")
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    fail("${count} times, not once: ${pattern}")
  endif()
endfunction()
