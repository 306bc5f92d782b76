# Chooses the aircraft in the main menu and flies the training mission in
# it, headless: the choice of MANTIS (the menu's third AIRCRAFT option) puts
# the player in MANTIS, whose skin and life the mission then has; the choice
# is kept in the select file, and the next start of the game flies it again.
#   -DPROGRAM=<the game> -DDATA=<the data folder> -DWORK=<a scratch folder>
include(${CMAKE_CURRENT_LIST_DIR}/sample_data.cmake)
# AIRCRAFT (the third row), then MANTIS (its third option, indented).
string(CONCAT choose "5 mouse move -300 -244\n7 mouse button 0 down\n8 mouse button 0 up\n"
                      "12 mouse move 100 48\n14 mouse button 0 down\n15 mouse button 0 up\n"
                      "20 mouse move -100 -80\n")
# MISSIONS, TRAINING, "yes" to "ENGAGE?"; a pull on the stick; Escape and
# "yes" to "MISSION ABORT?"; the window closes.
string(CONCAT fly "22 mouse button 0 down\n23 mouse button 0 up\n"
                  "27 mouse move 80 17\n29 mouse button 0 down\n30 mouse button 0 up\n"
                  "35 mouse move -55 17\n37 mouse button 0 down\n38 mouse button 0 up\n"
                  "60 key KS down\n90 key KS up\n"
                  "140 key KESCAPE down\n141 key KESCAPE up\n"
                  "146 mouse move -55 17\n148 mouse button 0 down\n149 mouse button 0 up\n"
                  "180 close\n")

# One run of the script; the record and the mission log it left.
function(play script record log)
  file(WRITE ${WORK}/script.txt "${script}")
  file(REMOVE ${WORK}/result.txt ${WORK}/mission.log)
  run_headless(${WORK} script.txt 600)
  set(err "${err}" PARENT_SCOPE)
  if(NOT EXISTS ${WORK}/result.txt)
    fail("no record of the mission")
  endif()
  file(READ ${WORK}/result.txt text)
  file(READ ${WORK}/mission.log mission_log)
  set(${record} "${text}" PARENT_SCOPE)
  set(${log} "${mission_log}" PARENT_SCOPE)
endfunction()

# MANTIS's skin is the player's texture and its life (90, LANCE has 100) the
# player's; its part is written back beside LANCE's.
function(flew_mantis record log when)
  if(NOT record MATCHES "name: TRAINING\nstatus: @abort\n" OR NOT record MATCHES "life:\tPLAYER\t90\t")
    fail("${when}: the record is not of a flight in MANTIS:\n${record}")
  endif()
  if(NOT log MATCHES "texture\\(MANTIS\\):leave")
    fail("${when}: MANTIS's skin was not the player's:\n${log}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
copy_sample_data(${WORK})
play("${choose}${fly}" record log)
flew_mantis("${record}" "${log}" "chosen")
if(NOT EXISTS ${WORK}/data/private/aircraft/mantis_body.txt)
  fail("MANTIS's part was not written back")
endif()
file(READ ${WORK}/select.txt select)
if(NOT select MATCHES "selection: @aircraft MANTIS\n")
  fail("the choice is not in the select file:\n${select}")
endif()

# The next start reads the choice back: the same flight without choosing.
play("20 mouse move -300 -276\n${fly}" record log)
flew_mantis("${record}" "${log}" "kept")
