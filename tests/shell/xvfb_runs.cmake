# What the runs of the real program on an X server of its own share
# (display_xvfb.cmake, windows_xvfb.cmake): the sample data's helpers, the
# X tools they need, the player's select file and the training's damaged
# record they start from, and the checks of how a run ended.
include(${CMAKE_CURRENT_LIST_DIR}/sample_data.cmake)

# Skips the test (returns from the script that includes this one) where a
# tool of packages.txt is not installed.
macro(need_x_tools)
  foreach(tool ${ARGN})
    find_program(found_${tool} ${tool})
    if(NOT found_${tool})
      message("skipped: ${tool} is not installed (packages.txt lists it)")
      return()
    endif()
  endforeach()
endmacro()

set(kept_select "selection: @difficulty VETERAN\nengage_time:\tTRAINING_?????????\t41000 52000 0 0 0\n")
set(gone "the game's window is gone: the game ends")
set(lost "the connection to the X server was lost: the game ends")
# The training's record of an aborted attempt with one line past its
# target's budget, which the mission's set-up reports in a box.
string(CONCAT damaged "difficulty:\t@veteran\nname: TRAINING\nstatus: @abort\nrecord:\t41216\n"
       "sigma_count:\tSTART\t1\nsigma_count:\tTARGETS\t0\nlife:\tPLAYER\t10\t1\t0\n"
       "life:\tTARGET_1\t-1\t0\t2000000000\nlife:\tTARGET_2\t20\t0\t0\nlife:\tTARGET_3\t20\t0\t0\n"
       "life:\tTARGET_4\t20\t0\t0\n")
set(damage_box "MessageBox\\[Brenvolta\\]: \\[ozMission:[0-9]+\\]ファイルresult.txt\\(8\\):result.txtの書式異常")

# The run's standard error has no sanitizer's report, and the end is the
# game's own: not Xlib's (its lines, then an exit past the quit path that
# shows the usage counters' box), nor a library's assertion.
function(expect_own_end err)
  if(err MATCHES "Sanitizer|runtime error")
    fail("a sanitizer's report at the end")
  endif()
  if(err MATCHES "XIO: |X connection to|Assertion|開放不足")
    fail("an end that is not the game's own")
  endif()
endfunction()

# Why the game ends, told once on standard error in plain words: the
# reason given, or none where it is empty.
function(expect_reason_told err reason)
  string(REGEX MATCHALL "[^\n]*the game ends[^\n]*" told "${err}")
  if(NOT told STREQUAL reason)
    fail("the reason told is not \"${reason}\": ${told}")
  endif()
endfunction()

# The box that waited as the damaged record was read in the runs of
# "record", which could not be answered, told its text on standard error;
# any other box is one left at the end.
function(expect_boxes err where)
  if(where STREQUAL "record")
    if(NOT err MATCHES "${damage_box}")
      fail("the damaged record's box did not reach stderr")
    endif()
  elseif(err MATCHES "MessageBox")
    fail("a box at the end")
  endif()
endfunction()

# The game went through its quit path, and its log ends on the reason
# given (where there is one).
function(expect_log_ends_on folder reason)
  expect_game_end(${folder})
  file(READ ${folder}/game.log log)
  if(reason AND NOT log MATCHES "\\]${reason}\n#\\[[^]]*\\]game end\n")
    fail("the game log does not end on the reason:\n${log}")
  endif()
endfunction()

# The select file written as at any end: the player's choices and best
# times kept.
function(expect_select_kept folder)
  file(READ ${folder}/select.txt select)
  string(FIND "${select}" "\nengage_time:\tTRAINING_?????????\t41000 52000 0 0 0\n" best)
  if(NOT select MATCHES "^selection: @difficulty VETERAN\n" OR best EQUAL -1)
    fail("the select file lost what it held:\n${select}")
  endif()
endfunction()
