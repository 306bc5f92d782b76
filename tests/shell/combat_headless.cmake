# Fights the training mission with the real program headless, each in a
# fresh copy of the data: the nose pushed down toward the first bunker and
# the gun held destroys it; a missile launched at it kills it and the kill
# is in the record file; neither completes the mission, which has four
# bunkers; a dive into the ground destroys the player and the mission fails;
# a pilot who flies straight on with the gun held completes nothing, and one
# who attacks the four bunkers in turn (pilots/training.txt, a recorded
# flight) completes it some seconds after the last has gone.
# The tour's first dive is the gun's fight: the tour shows what it does, so
# the gun alone is flown only where the fights are asked for by name.
#   -DPROGRAM=<the game> -DDATA=<the data folder> -DWORK=<a scratch folder>
#   [-DFIGHTS=<the fights, of gun missile crash straight tour>]
cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)
include(${CMAKE_CURRENT_LIST_DIR}/sample_data.cmake)
if(NOT DEFINED FIGHTS)
  set(FIGHTS missile crash straight tour)
endif()
# One fight: the frame log and the record file it left.
function(fight run script frames_log record)
  set(work ${WORK}/${run})
  file(REMOVE_RECURSE ${work})
  copy_sample_data(${work})
  # The gun's dive and the tour are the recorded pilot's.
  if(run MATCHES "^(gun|tour)$")
    use_recorded_key_steps(${work} 8192 2048)
  endif()
  file(WRITE ${work}/script.txt "${engage_training}${script}")
  if(NOT DEFINED frames)
    set(frames 900)
  endif()
  run_headless(${work} script.txt ${frames})
  set(err "${err}" PARENT_SCOPE)
  if(NOT EXISTS ${work}/result.txt)
    fail("no record of the ${run} fight")
  endif()
  file(READ ${work}/frame.log log)
  file(READ ${work}/result.txt text)
  set(${frames_log} "${log}" PARENT_SCOPE)
  set(${record} "${text}" PARENT_SCOPE)
endfunction()

if("gun" IN_LIST FIGHTS)
  # The gun: the first dive of the recorded pilot (pilots/training.txt), who
  # turns toward the nearest bunker, pushes the nose down to it and holds the
  # gun while it lies in the sight.
  pilot_before(dive training 420)
  fight(gun "${dive}450 close\n" log record)
  if(NOT log MATCHES "obstacle\\(TARGET_1\\)が破壊されました|target\\(TARGET_1\\)が破壊されました")
    fail("the gun did not destroy the target:\n${log}")
  endif()
  if(log MATCHES "trg起動\\(FINISH\\)" OR record MATCHES "status: @finish\n"
     OR NOT record MATCHES "life:\tTARGET_1\t-1\t0\t1\n")
    fail("one bunker of four is not the mission, or its kill is not in the record:\n${record}")
  endif()
endif()

if("missile" IN_LIST FIGHTS)
  # The missile: the nose down, one press of the missile key once the target
  # is locked.
  fight(missile "30 key KW down\n50 key KW up\n60 key KRETURN down\n62 key KRETURN up\n500 close\n" log record)
  # The missile strikes the bunker's walls before it comes within its 20 m
  # of the bunker's middle: the bunker is destroyed as an obstacle.
  if(NOT log MATCHES "missile\\(AGM\\)が目標" OR NOT log MATCHES "(obstacle|target)\\(TARGET_1\\)が破壊されました")
    fail("the missile did not kill the target:\n${log}")
  endif()
  if(record MATCHES "status: @finish\n" OR NOT record MATCHES "life:\tPLAYER\t100\t[01]\t0\n"
     OR NOT record MATCHES "life:\tTARGET_1\t-1\t0\t1\n")
    fail("the missile's kill is not in the record file:\n${record}")
  endif()
endif()

if("crash" IN_LIST FIGHTS)
  # Into the ground: the nose held down; the mission fails once the wreck's
  # smoke has burnt out (10 s after the crash).
  fight(crash "30 key KW down\n700 close\n" log record)
  if(NOT log MATCHES "aviate\\(PLAYER\\)が破壊されました" OR NOT log MATCHES "trg起動\\(FAIL\\)")
    fail("the player's crash did not fail the mission:\n${log}")
  endif()
  if(NOT record MATCHES "life:\tPLAYER\t-1\t0\t1\n" OR NOT record MATCHES "life:\tTARGET_1\t20\t0\t0\n")
    fail("record file after the crash:\n${record}")
  endif()
endif()

if("straight" IN_LIST FIGHTS)
  # Straight on with the gun held from the start, for a minute: the gun aims
  # itself only a few degrees off the nose, so the bunkers on the plain stay
  # whole and the mission goes on.
  set(frames 2000)
  fight(straight "40 key KSPACE down\n1990 close\n" log record)
  if(log MATCHES "trg起動\\(FINISH\\)" OR record MATCHES "status: @finish\n")
    fail("flying straight with the gun held completed the training:\n${record}")
  endif()
endif()

if("tour" IN_LIST FIGHTS)
  # The four bunkers attacked in turn, each from a dive, the gun held while
  # it lies in the sight: the mission is complete once the last has burnt a
  # while.
  file(READ ${CMAKE_CURRENT_LIST_DIR}/pilots/training.txt tour)
  set(frames 4500)
  fight(tour "${tour}" log record)
  # Its first dive is the gun's fight: the first bunker falls to the gun,
  # and with one, two or three bunkers of four down the mission goes on.
  string(FIND "${log}" "TARGET_4)が破壊されました" fourth)
  string(SUBSTRING "${log}" 0 ${fourth} before_fourth)
  if(NOT before_fourth MATCHES "(obstacle|target)\\(TARGET_1\\)が破壊されました")
    fail("the gun of the first dive did not destroy the first bunker:\n${log}")
  endif()
  if(before_fourth MATCHES "trg起動\\(FINISH\\)")
    fail("the training was complete before its fourth bunker fell:\n${log}")
  endif()
  if(NOT log MATCHES "TARGET_4\\)が破壊されました.*trg起動\\(DESTROYED\\).*trg起動\\(FINISH\\)"
     OR NOT record MATCHES "status: @finish\n")
    fail("the pilot who destroyed the four bunkers did not complete the training:\n${record}")
  endif()
  foreach(target TARGET_1 TARGET_2 TARGET_3 TARGET_4)
    if(NOT record MATCHES "life:\t${target}\t-1\t0\t1\n")
      fail("${target} is not destroyed in the record:\n${record}")
    endif()
  endforeach()
endif()
