# An edit session with the real program headless: the menu engages EDITOR,
# F3 chooses the EDGE mode, Shift and Right held move the current edge's end
# point along x, the window closes. The house's geometry is written under
# data/private/ with that one point moved; a second session reads the
# written file and writes it back the same.
#   -DPROGRAM=<the game> -DDATA=<the data folder> -DWORK=<a scratch folder>
include(${CMAKE_CURRENT_LIST_DIR}/../shell/sample_data.cmake)
string(CONCAT engage "5 mouse move -300 -276\n7 mouse button 0 down\n8 mouse button 0 up\n"
           "12 mouse move 80 33\n14 mouse button 0 down\n15 mouse button 0 up\n"
           "20 mouse move -55 17\n22 mouse button 0 down\n23 mouse button 0 up\n")
string(CONCAT edit "80 key KF3 down\n82 key KF3 up\n"
         "90 key KLSHIFT down\n92 key KRIGHT down\n112 key KRIGHT up\n114 key KLSHIFT up\n"
         "140 close\n")
set(written data/private/mission/edit_house_geometry.txt)

function(session name script)
  file(WRITE ${WORK}/${name}.txt "${engage}${script}")
  hang_guard(600 guard)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${headless} OZ_SCRIPT=${name}.txt OZ_FRAMES=600 OZ_SCREENSHOT=${name}.png
            OZ_SCREENSHOT_FRAME=130 ${PROGRAM}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${guard})
  set(err "${err}" PARENT_SCOPE)
  if(NOT rc EQUAL 0)
    fail("exit ${rc} in session ${name}")
  endif()
  if(err MATCHES "MessageBox")
    fail("a message box was shown in session ${name}")
  endif()
  file(READ ${WORK}/mission.log log)
  # The mission log is written anew at the set-down: the editor's close.
  if(NOT log MATCHES "edit end0")
    fail("the editor did not close in session ${name}:\n${log}")
  endif()
  if(log MATCHES "編集に失敗しました")
    fail("an edit failed in session ${name}:\n${log}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
copy_sample_data(${WORK})

session(first "${edit}")
if(NOT EXISTS ${WORK}/${written})
  fail("the house's geometry was not written back")
endif()
file(STRINGS ${WORK}/${written} rows)
file(STRINGS ${DATA}/public/mission/edit_house_geometry.txt shipped)
list(LENGTH rows count)
# The shipped file less its comment lines.
list(FILTER shipped EXCLUDE REGEX "^#")
list(LENGTH shipped shipped_count)
if(NOT count EQUAL shipped_count)
  fail("the written geometry has ${count} lines, the shipped one ${shipped_count}:\n${rows}")
endif()
# Point 5 (20 40 -20), the end of edge 0, moved along x; nothing else did.
set(changed 0)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET rows ${i} row)
  list(GET shipped ${i} was)
  string(REGEX REPLACE "[ \t]+" " " row "${row}")
  string(REGEX REPLACE "[ \t]+" " " was "${was}")
  if(NOT row STREQUAL was)
    math(EXPR changed "${changed} + 1")
    if(NOT was STREQUAL " 20 40 -20")
      fail("line ${i} changed: '${was}' became '${row}'")
    endif()
    string(REGEX MATCH "^ ([0-9.]+) 40 -20$" moved "${row}")
    if(NOT moved OR NOT CMAKE_MATCH_1 GREATER 20.5)
      fail("the end point did not move along x: '${row}'")
    endif()
  endif()
endforeach()
if(NOT changed EQUAL 1)
  fail("${changed} lines changed, not the one point")
endif()

# The edit reloads: a session without edits writes the same file.
file(READ ${WORK}/${written} after_first)
session(second "140 close\n")
file(READ ${WORK}/${written} after_second)
if(NOT after_first STREQUAL after_second)
  fail("the written geometry did not read back the same:\n${after_first}\n---\n${after_second}")
endif()
