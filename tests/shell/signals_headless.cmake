# Runs the real program headless and ends it by signals as they come
# together in the world: a closed terminal sends SIGHUP twice (the kernel's,
# and its shell's to its job), `timeout` sends SIGTERM to the game and then
# to its process group, a logout or a process manager may send several.
# However many come while the quit path is young, they are one request: the
# game ends through its quit path with 0, the mission's attempt recorded
# (result.txt, "@quit") and written back, the select file saved, the game log
# ending on "game end", no save's temporary left. One that comes when the
# quit path has run longer than its grace (it hangs) ends the game at once,
# killed by it, but only once the save under way has put its file in place.
# The signals come in flight (frames flown after the mission's set-up) or in
# the menu, never during a set-up.
#   -DPROGRAM=<the game> -DDATA=<the data folder> -DWORK=<a scratch folder>
#   -DGROUP=together|held|late|terminal
#   -DHOLD=<the preload that holds a save: LD_PRELOAD's words> (held, late)
#   -DPTY=<oz_pty_close> (terminal)
include(${CMAKE_CURRENT_LIST_DIR}/sample_data.cmake)
find_program(SH sh REQUIRED)

# A fresh copy of the data set, without a select file or a record, so that
# each is there after a run only when the run wrote it.
function(fresh)
  file(REMOVE_RECURSE ${WORK})
  copy_sample_data(${WORK})
endfunction()

# What every run left: exit <code>; unless it was killed at once, a record
# of the attempt (a run in flight) and the game log ending through the quit
# path ("game end", the counters back at 0); in every case the select file
# and no temporary of a save.
#   expect_saved(<rc> <code> <where: flight|menu> [KILLED])
function(expect_saved rc code where)
  if(NOT rc STREQUAL code)
    fail("exit ${rc}, not ${code}")
  endif()
  if(NOT EXISTS ${WORK}/select.txt)
    fail("select.txt was not written")
  endif()
  file(GLOB_RECURSE temporaries LIST_DIRECTORIES false ${WORK}/*.~oz ${WORK}/*.new)
  if(temporaries)
    fail("a save's temporary was left: ${temporaries}")
  endif()
  if("${ARGN}" STREQUAL "KILLED")
    file(READ ${WORK}/game.log log)
    if(log MATCHES "game end")
      fail("the game was not ended at once: it logged its end")
    endif()
    return()
  endif()
  expect_game_end(${WORK})
  if(where STREQUAL "flight")
    if(NOT EXISTS ${WORK}/result.txt OR NOT EXISTS ${WORK}/data/private/result.txt)
      fail("the attempt was not recorded and written back")
    endif()
    file(READ ${WORK}/result.txt record)
    if(NOT record MATCHES "^difficulty:\t@[a-z]+\nname: TRAINING\nstatus: @quit\n")
      fail("record file:\n${record}")
    endif()
  endif()
endfunction()

# Shell words of the runs: `alive` while the game (pid) runs (a zombie does
# not); `flying` waits until the mission flies (its frame log is open) and
# ten more frames are presented; `in_menu` until the menu has presented
# thirty frames; `held` until the save held by the preload waits (its mark);
# `taken <number>` until the signal of that number sent to the game is no
# longer pending (a thread of the game has taken it). Each wait ends the
# run with 3 should the game end first. The run's guard (hang_guard) stops
# one that hangs.
string(CONCAT words
  "alive() { grep -qs '^State:[[:space:]]*[^Z]' /proc/$pid/status; }\n"
  "pending() { p=$(sed -n 's/^ShdPnd:[[:space:]]*//p' /proc/$pid/status 2>/dev/null); [ $(( 0x\${p:-0} & (1 << ($1 - 1)) )) -ne 0 ]; }\n"
  "taken() { while pending $1; do alive || exit 3; sleep 0.01; done; }\n"
  "presented() { grep -cs '^present ' trace.txt; }\n"
  "until_seen() { until eval \"$1\"; do alive || exit 3; sleep 0.05; done; }\n"
  "flying() { until_seen '[ -e frame.log ]'; n=$(presented); until_seen '[ $(presented) -ge $((n + 10)) ]'; }\n"
  "in_menu() { until_seen '[ $(presented) -ge 30 ]'; }\n"
  "held() { until_seen '[ -e held.mark ]'; }\n"
  "release() { : >release.mark; }\n")

# One run: the game started in the background with the preload (HOLD,
# given to the game alone), then the shell lines of <run> (the game's pid
# in pid), with the script of events <script>. The run's exit is left in
# rc: the shell's, which ends on the game's (wait $pid).
#   run_signalled(<script> <run> [VAR=value ...])
macro(run_signalled script run)
  file(WRITE ${WORK}/script.txt "${script}")
  hang_guard(600 guard)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${headless} OZ_SCRIPT=script.txt OZ_FRAMES=1000000 OZ_TRACE=trace.txt ${ARGN}
            ${SH} -c "${words}${run}" ${PROGRAM} "${HOLD}"
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${guard})
  if(rc EQUAL 3)
    fail("the game ended while the run waited on it")
  endif()
endmacro()
set(start "LD_PRELOAD=\"$1\" \"$0\" & pid=$!\n")
set(number_HUP 1)
set(number_TERM 15)

if(GROUP STREQUAL "together")
  # Two of a kind at once, in flight and in the menu (the second as soon as
  # the game has taken the first, so that the two are not merged into one
  # while both wait); and `timeout` (kept in a session of its own, as its
  # group is the one it signals) asked to end, which sends the game SIGTERM
  # and then its whole group the same.
  foreach(CASE "flight HUP" "flight TERM" "menu HUP" "menu TERM" "flight timeout")
    separate_arguments(words_of_case UNIX_COMMAND "${CASE}")
    list(GET words_of_case 0 where)
    list(GET words_of_case 1 how)
    fresh()
    if(where STREQUAL "flight")
      set(script "${engage_training}")
      set(wait flying)
    else()
      set(script "")
      set(wait in_menu)
    endif()
    if(how STREQUAL "timeout")
      run_signalled("${script}"
        "setsid timeout 1h \"$0\" & pid=$!\n${wait}\nkill -TERM $pid\nwait $pid\n")
    else()
      run_signalled("${script}" "${start}${wait}\nkill -${how} $pid; taken ${number_${how}}; kill -${how} $pid\nwait $pid\n")
    endif()
    expect_saved("${rc}" 0 ${where})
  endforeach()
elseif(GROUP STREQUAL "held")
  # The first signal taken (the quit path has begun, its save of the record
  # or of the select file held just before it is put in place), two more
  # come at once while that save waits; the save then goes on.
  foreach(CASE "flight result.txt HUP" "flight select.txt TERM" "menu select.txt HUP")
    separate_arguments(words_of_case UNIX_COMMAND "${CASE}")
    list(GET words_of_case 0 where)
    list(GET words_of_case 1 name)
    list(GET words_of_case 2 how)
    fresh()
    if(where STREQUAL "flight")
      set(script "${engage_training}")
      set(wait flying)
    else()
      set(script "")
      set(wait in_menu)
    endif()
    run_signalled("${script}"
      "${start}${wait}\nkill -${how} $pid\nheld\nkill -${how} $pid; kill -${how} $pid\ntaken ${number_${how}}\nrelease\nwait $pid\n"
      OZ_HOLD_NAME=${name} OZ_HOLD_MARK=held.mark OZ_HOLD_RELEASE=release.mark)
    if(NOT EXISTS ${WORK}/held.mark)
      fail("the save of ${name} was not held")
    endif()
    expect_saved("${rc}" 0 ${where})
  endforeach()
elseif(GROUP STREQUAL "late")
  # The quit path held in its save of the select file for longer than its
  # grace (five seconds: the run sleeps six after the first signal, past
  # it on any machine), SIGTERM again ends the game at once, killed by it
  # (the shell's 143): once the save let go has put the file in place.
  set(CASE "late TERM")
  fresh()
  run_signalled("${engage_training}"
    "${start}flying\nkill -TERM $pid\nheld\nsleep 6\nkill -TERM $pid\ntaken 15\nrelease\nwait $pid\n"
    OZ_HOLD_NAME=select.txt OZ_HOLD_MARK=held.mark OZ_HOLD_RELEASE=release.mark)
  expect_saved("${rc}" 143 flight KILLED)
elseif(GROUP STREQUAL "terminal")
  # The game started from an interactive shell in a terminal, as a player
  # types it, and the terminal closed in flight: the shell's SIGHUP and the
  # kernel's. The terminal's ready command waits as `flying` does.
  set(CASE "terminal")
  fresh()
  file(WRITE ${WORK}/script.txt "${engage_training}")
  string(CONCAT ready "[ -e frame.log ] || exit 1; "
         "[ -e presented.txt ] || grep -cs '^present ' trace.txt >presented.txt; "
         "[ $(grep -cs '^present ' trace.txt) -ge $(($(cat presented.txt) + 10)) ]")
  hang_guard(600 guard)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${headless} OZ_SCRIPT=script.txt OZ_FRAMES=1000000 OZ_TRACE=trace.txt
            ${PTY} "${ready}" ${PROGRAM}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${guard})
  expect_saved("${rc}" 0 flight)
else()
  message(FATAL_ERROR "no group ${GROUP}")
endif()
