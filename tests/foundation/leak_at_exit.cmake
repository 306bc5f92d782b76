# Runs the leaking program, with a home of its own in WORK, and checks the
# texts of the leak check on stderr.
#   -DPROGRAM=<the leaking program> -DWORK=<a scratch folder>
include(${CMAKE_CURRENT_LIST_DIR}/../support/own_home.cmake)
file(REMOVE_RECURSE ${WORK})
own_home(${WORK} home)
execute_process(COMMAND ${CMAKE_COMMAND} -E env OZ_MSGBOX=stderr ASAN_OPTIONS=detect_leaks=0 ${home} ${PROGRAM}
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit code ${rc}: ${err}")
endif()
foreach(want
    "MessageBox\\[Brenvolta\\]: \\[oz:[0-9]+\\]開放不足\\(開始:[0-9]+⇒最大:[0-9]+⇒現在:[0-9]+\\)"
    "開放不足\\[20\\]@game\\(1\\)"
    "開放不足\\[350\\]@edit_work\\(1\\)")
  if(NOT err MATCHES "${want}")
    message(FATAL_ERROR "missing ${want} in:\n${err}")
  endif()
endforeach()
if(err MATCHES "過剰開放")
  message(FATAL_ERROR "unexpected over-release in:\n${err}")
endif()
