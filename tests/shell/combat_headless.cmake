# Fights the training mission with the real program headless, each in a
# fresh copy of the data: the nose pushed down toward the target and the gun
# held destroys it and completes the mission; a missile launched at it kills
# it and the kill is in the record file; a dive into the ground destroys the
# player and the mission fails.
#   -DPROGRAM=<the game> -DDATA=<the data folder> -DWORK=<a scratch folder>
include(${CMAKE_CURRENT_LIST_DIR}/sample_data.cmake)
# The menu: MISSIONS, TRAINING, "yes" to "ENGAGE?".
string(CONCAT engage "5 mouse move -300 -276\n7 mouse button 0 down\n8 mouse button 0 up\n"
           "12 mouse move 80 17\n14 mouse button 0 down\n15 mouse button 0 up\n"
           "20 mouse move -55 17\n22 mouse button 0 down\n23 mouse button 0 up\n")

function(fail text)
  message(FATAL_ERROR "${text}\n--- stderr:\n${err}")
endfunction()

# One fight: the frame log and the record file it left.
function(fight run script frames_log record)
  set(work ${WORK}/${run})
  file(REMOVE_RECURSE ${work})
  copy_sample_data(${work})
  file(WRITE ${work}/script.txt "${engage}${script}")
  run_headless(${work} script.txt 900 120)
  set(err "${err}" PARENT_SCOPE)
  if(NOT EXISTS ${work}/result.txt)
    fail("no record of the ${run} fight")
  endif()
  file(READ ${work}/frame.log log)
  file(READ ${work}/result.txt text)
  set(${frames_log} "${log}" PARENT_SCOPE)
  set(${record} "${text}" PARENT_SCOPE)
endfunction()

# The gun: the nose down for a second, then the gun held for five.
fight(gun "30 key KW down\n55 key KW up\n60 key KSPACE down\n220 key KSPACE up\n400 close\n" log record)
if(NOT log MATCHES "obstacle\\(TARGET_1\\)が破壊されました|target\\(TARGET_1\\)が破壊されました")
  fail("the gun did not destroy the target:\n${log}")
endif()
if(NOT log MATCHES "trg起動\\(FINISH\\)" OR NOT record MATCHES "status: @finish\n"
   OR NOT record MATCHES "life:\tTARGET_1\t-1\t0\t1\n")
  fail("the mission did not complete after the gun's kill:\n${record}")
endif()

# The missile: the nose down, one press of the missile key once the target
# is locked.
fight(missile "30 key KW down\n50 key KW up\n60 key KRETURN down\n62 key KRETURN up\n500 close\n" log record)
if(NOT log MATCHES "missile\\(AGM\\)が目標に命中しました" OR NOT log MATCHES "target\\(TARGET_1\\)が破壊されました")
  fail("the missile did not kill the target:\n${log}")
endif()
if(NOT record MATCHES "status: @finish\n" OR NOT record MATCHES "life:\tPLAYER\t100\t1\t0\n"
   OR NOT record MATCHES "life:\tTARGET_1\t-1\t0\t1\n")
  fail("the missile's kill is not in the record file:\n${record}")
endif()

# Into the ground: the nose held down; the mission fails once the wreck's
# smoke has burnt out (10 s after the crash).
fight(crash "30 key KW down\n700 close\n" log record)
if(NOT log MATCHES "aviate\\(PLAYER\\)が破壊されました" OR NOT log MATCHES "trg起動\\(FAIL\\)")
  fail("the player's crash did not fail the mission:\n${log}")
endif()
if(NOT record MATCHES "life:\tPLAYER\t-1\t0\t1\n" OR NOT record MATCHES "life:\tTARGET_1\t20\t0\t0\n")
  fail("record file after the crash:\n${record}")
endif()
