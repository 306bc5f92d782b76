# Runs the real program headless on a copy of the sample data set whose
# training mission is flown over the valley terrain: the player starts low
# and flies east into the side of the valley. It must meet the ground where
# and when its flight takes it there and end on the ground-touch path (the
# wreck on the ground, the crash sound, the loss in the record), the
# terrain must page on the way, and the game must end with 0, no message
# box and every counter balanced. Then the same mission
# with a topography file that is not there and one whose field cannot be
# built: their reports, nothing is left behind; the first leaves the game
# in the menu, the second's failed setup ends the game on its error (1).
#   -DPROGRAM=<the game> -DDATA=<the data folder> -DWORK=<a scratch folder>
include(${CMAKE_CURRENT_LIST_DIR}/../shell/sample_data.cmake)
file(REMOVE_RECURSE ${WORK})
copy_sample_data(${WORK})
set(mission ${WORK}/data/public/mission)

function(write_mission topography)
  file(WRITE ${mission}/training.txt
    "name: TRAINING\nself_name: PLAYER\n"
    "air_filename:\tmission\\training_air.txt\n"
    "object_filename: mission\\training_jet.txt\n"
    "texture:\tJET_TEX\t64\tmission\\training.png\n"
    "texture:\tLAND\t256\tterrain\\land.png\n"
    "stencil_filename: stencil\\text.txt\n"
    "@include effect\\effect.txt\n"
    "trigger_filename: mission\\hill_start.txt\n"
    "subject_filename: mission\\hill_player.txt\n"
    "subject_filename: mission\\hill_eye.txt\n"
    "topography_filename:\t${topography}\n"
    "fog: 150 170 200 3000 24000\n")
endfunction()
# 500 m up, 1.5 km east of the valley's axis, flying east at 200 m/s: the
# ground rises to 500 m within 700 m.
file(WRITE ${mission}/hill_player.txt
  "name: PLAYER\nflag: @cobalt\nflag: @gaze\n"
  "position:\t1500 500 -9000\t\t200 0 0\t\t1 0 0\t\t0 1 0\n"
  "trigger_name: 1\n\tSTART\nobject_name: TRAINING_JET\ntexture_name: JET_TEX\n")
file(WRITE ${mission}/hill_eye.txt
  "name: EYE\nflag: @eye_subject\n"
  "position:\t1490 500 -9000\t\t0 0 0\t\t1 0 0\t\t0 1 0\n"
  "trigger_name: 1\n\tSTART\nrelation_name: @self\n")
file(WRITE ${mission}/hill_start.txt
  "name: START\ncondition: @timer\t\t\t0\naction: @enter start start 0\nrepeat: 0\nsigma: 2\n")
# Plays the mission; the game must exit with 0, or with the code given.
function(play)
  set(expected 0)
  if(ARGC GREATER 0)
    set(expected ${ARGV0})
  endif()
  file(WRITE ${WORK}/script.txt "${engage_training}300 close\n")
  file(REMOVE ${WORK}/game.log ${WORK}/mission.log ${WORK}/frame.log)
  hang_guard(600 guard)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${headless} OZ_SCRIPT=script.txt OZ_FRAMES=600 ${PROGRAM}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${guard})
  set(err "${err}" PARENT_SCOPE)
  if(NOT rc EQUAL expected)
    fail("exit ${rc}")
  endif()
  expect_game_end(${WORK})
endfunction()

write_mission("terrain\\ridge.txt")
play()
if(err MATCHES "MessageBox")
  fail("a message box was shown")
endif()
file(READ ${WORK}/frame.log frames)
if(NOT frames MATCHES "ozTopography::exec\\(\\):B\\[ -6, \\+5,-11, \\+0\\],C\\[ -5, \\+6,-11, \\+0\\]")
  fail("the terrain did not page eastward:\n${frames}")
endif()
# 200 m/s, picking up to 218 m/s on full thrust, take the jet 685 m east
# in 105 frames (3.3 s), where the side of the valley has risen to 490 m:
# the ground touch destroys it there, in that frame, once, with the crash
# sound of the player's own jet.
string(REGEX MATCHALL "aviate\\(PLAYER\\)が破壊されました" touches "${frames}")
list(LENGTH touches touch_count)
string(FIND "${frames}" "aviate(PLAYER)が破壊されました" at)
if(NOT touch_count EQUAL 1 OR at LESS 0)
  fail("the jet did not meet the ground once (${touch_count} times)")
endif()
string(SUBSTRING "${frames}" 0 ${at} before)
string(SUBSTRING "${frames}" ${at} 400 after)
string(REGEX MATCHALL "ozMission::exec0\\([0-9]+\\)" passes "${before}")
list(GET passes -1 pass)
string(REGEX REPLACE ".*\\(([0-9]+)\\)" "\\1" frame "${pass}")
if(frame LESS 103 OR frame GREATER 107)
  fail("the jet met the ground in mission frame ${frame}, not about 105")
endif()
if(NOT after MATCHES "^aviate\\(PLAYER\\)が破壊されました\n#[^\n]*ozSound::play\\(@brust-long\\)")
  fail("no crash sound after the ground touch:\n${after}")
endif()
# The wreck lies where the jet met the ground, on it, and stays there: due
# east of the start, 0 m above the ground the terrain judge gives, at a
# crawl; the record counts the jet lost.
file(READ ${WORK}/mission.log mission_log)
string(REGEX MATCH "aviate-report\\[PLAYER\\][^#]*#aircraft-report:[^#]*" report "${mission_log}")
string(REGEX MATCH "\nc\\(([-0-9.]+),([-0-9.]+),([-0-9.]+)\\)" place "${report}")
set(x ${CMAKE_MATCH_1})
set(y ${CMAKE_MATCH_2})
set(z ${CMAKE_MATCH_3})
string(REGEX MATCH "\na\\(([-0-9.]+)\\)" height "${report}")
set(above ${CMAKE_MATCH_1})
string(REGEX MATCH "\nf\\([-0-9.]+,[-0-9.]+,([-0-9.]+)," speed "${report}")
set(speed ${CMAKE_MATCH_1})
if(NOT place OR NOT height OR NOT speed OR x LESS 2160 OR x GREATER 2210 OR y LESS 485 OR y GREATER 495
   OR NOT z EQUAL -9000 OR above LESS -1 OR above GREATER 1 OR speed GREATER 2)
  fail("the wreck is not where the jet met the ground:\n${report}")
endif()
file(READ ${WORK}/result.txt record)
if(NOT record MATCHES "\nlife:\tPLAYER\t-1\t")
  fail("the record does not count the jet lost:\n${record}")
endif()

write_mission("terrain\\gone.txt")
play()
if(NOT err MATCHES "地形データのファイル\\(,terrain\\\\gone.txt\\)が開けません")
  fail("no report of the missing topography file")
endif()

file(WRITE ${WORK}/data/public/terrain/flat.txt "field:\t0 0 -100 0 0\t4 4 100\ntexture_name: LAND\ntopography_array: 0\n")
write_mission("terrain\\flat.txt")
play(1)
foreach(want "計算失敗" "地形データをsetupできません")
  if(NOT err MATCHES "${want}")
    fail("no ${want}")
  endif()
endforeach()
