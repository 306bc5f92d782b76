# Runs the real program headless on copies of the sample data set with one
# file damaged each (cut, with a number that is not finite, a count too
# large, a lost line) and checks that the damage is reported, naming its
# file, and that a mission that cannot stand on it is not flown and writes
# nothing. The copies are made at test time from the data set as it is,
# with the game file as the player has it: the reports are in the logs,
# no message box is shown.
#   -DPROGRAM=<the game> -DDATA=<the data folder> -DWORK=<a scratch folder>
#   -DGROUP=<terrain|objects|numbers>: the cases of one group
include(${CMAKE_CURRENT_LIST_DIR}/sample_data.cmake)

# The menu as the player has it (no EDITOR row): MISSIONS, then TRAINING,
# or CAMPAIGN and its first mission (INTERCEPT), then "yes" to "ENGAGE?";
# the window closes later.
string(CONCAT training "${engage_training}120 close\n")
string(CONCAT intercept "5 mouse move -300 -276\n7 mouse button 0 down\n8 mouse button 0 up\n"
           "12 mouse move 80 33\n14 mouse button 0 down\n15 mouse button 0 up\n"
           "20 mouse move 20 47\n22 mouse button 0 down\n23 mouse button 0 up\n"
           "30 mouse move -55 17\n32 mouse button 0 down\n33 mouse button 0 up\n120 close\n")

# The file cut to its first half, at a line boundary.
function(cut_half name)
  file(STRINGS ${WORK}/data/public/${name} lines)
  list(LENGTH lines count)
  math(EXPR keep "${count} / 2")
  list(SUBLIST lines 0 ${keep} lines)
  list(JOIN lines "\n" text)
  file(WRITE ${WORK}/data/public/${name} "${text}\n")
endfunction()

# The first line of the file that matches `pattern` becomes `line`.
function(change_line name pattern line)
  file(READ ${WORK}/data/public/${name} text)
  string(REGEX REPLACE "${pattern}[^\n]*" "${line}" changed "${text}")
  if(changed STREQUAL text)
    fail("no line ${pattern} in ${name}")
  endif()
  file(WRITE ${WORK}/data/public/${name} "${changed}")
endfunction()

# Every height file of the island a few bytes long.
function(cut_heights)
  file(GLOB heights ${WORK}/data/public/terrain/island_*.bin)
  foreach(height IN LISTS heights)
    file(WRITE ${height} "cut!")
  endforeach()
endfunction()

# Cases: name, mission script, whether the mission may still fly (the
# damage is reported and the mission goes on without the value), the
# reports (regular expressions) that must be there, and the damage.
set(cases "")
function(case name script flies reports)
  set(cases ${cases} ${name} PARENT_SCOPE)
  set(${name}_script "${${script}}" PARENT_SCOPE)
  set(${name}_flies ${flies} PARENT_SCOPE)
  set(${name}_reports "${reports}" PARENT_SCOPE)
endfunction()

if(GROUP STREQUAL "terrain")
  # The reports of a setup that failed stay in the mission log.
  case(heights_cut training NO "island_-128_-128_128x128\\.bin\\)が128 x 128の大きさに足りません;ミッションのセットアップに失敗")
  case(topography_half training NO "地形データのファイル\\([^)]*island.txt\\)にtopography_array:")
  case(air_half training NO "大気データのファイル\\([^)]*training_air.txt\\)の(air|mach)_factor_array:の表がないか欠けています")
elseif(GROUP STREQUAL "objects")
  case(aircraft_half training NO "オブジェクトファイル\\([^)]*lance.txt\\)に飛行に要る")
  case(aam_half training NO "オブジェクトファイル\\([^)]*aam.txt\\)に飛行に要る")
  case(agm_half training NO "オブジェクトファイル\\([^)]*agm.txt\\)に飛行に要る")
  case(mantis_half intercept NO "オブジェクトファイル\\([^)]*mantis.txt\\)に飛行に要る")
  case(part_nameless training NO "ozPart\\([^)]*lance_body.txt\\):name:の行がありません")
elseif(GROUP STREQUAL "numbers")
  case(thrust_inf training NO "lance.txt\\([0-9]+\\):数値\\(inf\\)は有限の値ではないため読めません;飛行に要るthrust:")
  case(lift_nan training NO "数値\\(-nan\\)は有限の値ではない;飛行に要るlift:")
  case(gun_count training NO "ハードポイントの数\\(2000000000\\)が範囲\\(0..65535\\)外です")
  case(cloud_range_nan training YES "training.txt\\([0-9]+\\):数値\\(nan\\)は有限の値ではないため読めません")
  case(cloud_aspect_inf training YES "training.txt\\([0-9]+\\):数値\\(INF\\)は有限の値ではないため読めません")
  case(fog_huge training YES "training.txt\\([0-9]+\\):数値\\(1e999\\)は有限の値ではないため読めません")
else()
  message(FATAL_ERROR "unknown GROUP ${GROUP}")
endif()

foreach(CASE IN LISTS cases)
  file(REMOVE_RECURSE ${WORK})
  copy_sample_data(${WORK} PLAYER)
  if(CASE STREQUAL "heights_cut")
    cut_heights()
  elseif(CASE STREQUAL "topography_half")
    cut_half(terrain/island.txt)
  elseif(CASE STREQUAL "air_half")
    cut_half(mission/training_air.txt)
  elseif(CASE STREQUAL "aircraft_half")
    cut_half(aircraft/lance.txt)
  elseif(CASE STREQUAL "aam_half")
    cut_half(arms/aam.txt)
  elseif(CASE STREQUAL "agm_half")
    cut_half(arms/agm.txt)
  elseif(CASE STREQUAL "mantis_half")
    cut_half(aircraft/mantis.txt)
  elseif(CASE STREQUAL "part_nameless")
    change_line(aircraft/lance_body.txt "\nname:" "\n# name lost")
  elseif(CASE STREQUAL "thrust_inf")
    change_line(aircraft/lance.txt "\nthrust:" "\nthrust: 0 inf 80000")
  elseif(CASE STREQUAL "lift_nan")
    change_line(aircraft/lance.txt "\nlift:" "\nlift:\t-nan")
  elseif(CASE STREQUAL "gun_count")
    change_line(aircraft/lance.txt "GUN 50" "GUN 2000000000\t0.5 0.75\t0 0 1")
  elseif(CASE STREQUAL "cloud_range_nan")
    change_line(mission/training.txt "\ncloud_range:" "\ncloud_range: nan 19000 20000")
  elseif(CASE STREQUAL "cloud_aspect_inf")
    change_line(mission/training.txt "\ncloud_aspect:" "\ncloud_aspect: INF")
  elseif(CASE STREQUAL "fog_huge")
    change_line(mission/training.txt "\nfog:" "\nfog: 160 176 192 1000 1e999")
  endif()

  file(WRITE ${WORK}/script.txt "${${CASE}_script}")
  if(CASE STREQUAL "part_nameless")
    # A mission that fails to load ends the game: its box at the exit is the
    # only one, the reason is in the logs, and the game ends with 1.
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env ${headless} OZ_SCRIPT=script.txt OZ_FRAMES=400 ${PROGRAM}
      WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 120)
    string(REGEX MATCHALL "MessageBox" boxes "${err}")
    list(LENGTH boxes box_count)
    if(NOT rc EQUAL 1 OR NOT box_count EQUAL 1 OR NOT err MATCHES "MessageBox[^\n]*ゲーム中なんらかのエラー")
      fail("not ended by the exit box alone (exit ${rc})")
    endif()
  else()
    run_headless(${WORK} script.txt 400 120)
  endif()

  # The reports are in the logs (the mission log keeps a failed setup's).
  set(logs "")
  foreach(log game.log mission.log)
    if(EXISTS ${WORK}/${log})
      file(READ ${WORK}/${log} text)
      string(APPEND logs "${text}")
    endif()
  endforeach()
  foreach(report IN LISTS ${CASE}_reports)
    if(NOT logs MATCHES "${report}")
      fail("not in the logs: ${report}")
    endif()
  endforeach()

  # A mission that cannot stand on the damage is not flown: no record of
  # an attempt is stored, nothing is written back under data/private.
  if(NOT ${CASE}_flies)
    if(EXISTS ${WORK}/result.txt)
      fail("the mission was flown")
    endif()
    file(GLOB_RECURSE written ${WORK}/data/private/*)
    if(written)
      fail("written back: ${written}")
    endif()
  elseif(NOT EXISTS ${WORK}/result.txt)
    fail("the mission with only its value refused was not flown")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
