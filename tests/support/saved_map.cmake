# The suite under a player's saved key map: a map saved through CONFIG
# that moves the gun to G lies in the home and in the config folder this
# script is run with (HOME, XDG_CONFIG_HOME), and the player's cache and
# data folders are named too. The input tests of the keys and the default
# map and the training's gun fight headless (the gun on Space) must pass as
# they do without the map, and the player's folders must hold afterwards
# what they held before, byte for byte: the map file, and nothing written beside
# it (no shader cache, no map saved again).
#   -DINPUT_TEST=<input_test> -DPROGRAM=<the game> -DDATA=<the data folder>
#   -DTESTS=<the tests' source folder> -DWORK=<a scratch folder>
set(map "{6B1D5E20-93A7-4C1E-8F52-B0E7A4C3D915} keyboard 4 04000022\n")
set(player ${WORK}/player)
file(REMOVE_RECURSE ${WORK})
file(WRITE ${player}/home/.config/brenvolta/device-maps.txt "${map}")
file(WRITE ${player}/config/brenvolta/device-maps.txt "${map}")
file(MAKE_DIRECTORY ${player}/cache ${player}/share)
set(home_alone HOME=${player}/home XDG_CACHE_HOME=${player}/cache XDG_DATA_HOME=${player}/share)
set(env ${home_alone} XDG_CONFIG_HOME=${player}/config)

include(${CMAKE_CURRENT_LIST_DIR}/snapshot.cmake)
snapshot(${player} before)

# The input tests the map broke, with the player's folders named and, the
# second time, with his home alone (the map found under ~/.config).
set(cases "InputTest.TheMappedKeysTellTheirChangesOnly:InputTest.AFunctionHasOneAssignmentAndEveryKeyForwardsToIt"
          ":InputTest.AKeyOfTwoPairsMovesTheOneBoundLast:InputTest.KeysHeldOverTheDialogAreNotPresses:DefaultsTest.*")
foreach(settings "${env}" "--unset=XDG_CONFIG_HOME;${home_alone}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${settings} ${INPUT_TEST} --gtest_filter=${cases}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the input tests fail under the player's map (${settings}):\n${out}${err}")
  endif()
endforeach()

# The training's gun fight headless, with the gun on Space.
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${CMAKE_COMMAND} -DPROGRAM=${PROGRAM} -DDATA=${DATA}
                        -DWORK=${WORK}/combat -DFIGHTS=gun -P ${TESTS}/shell/combat_headless.cmake
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the training's fights fail under the player's map:\n${out}${err}")
endif()

snapshot(${player} after)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "the player's folders changed:\nbefore: ${before}\nafter: ${after}")
endif()
file(REMOVE_RECURSE ${WORK})
