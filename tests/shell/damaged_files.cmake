# Runs the real program headless on copies of the sample data set with one
# file damaged each (cut, emptied, with a record lost, a number that is not
# finite, a count too large) and checks that the damage is reported in the
# mission log, naming its file (and record), that a mission whose files
# only lack records is flown on their defaults, and that one that cannot
# stand on the damage is not flown; nothing is written back under
# data/private. The copies are made at test time from the data set as it
# is, with the game file as the player has it: the reports are in the logs,
# no message box is shown.
#   -DPROGRAM=<the game> -DDATA=<the data folder> -DWORK=<a scratch folder>
#   -DGROUP=<terrain|objects|numbers>: the cases of one group
include(${CMAKE_CURRENT_LIST_DIR}/sample_data.cmake)

# The menu as the player has it (no EDITOR row): MISSIONS, then TRAINING,
# or CAMPAIGN and its first mission (INTERCEPT), then "yes" to "ENGAGE?";
# the window closes later.
string(CONCAT training "${engage_training}120 close\n")
engage_campaign(intercept 1 PLAYER)
string(APPEND intercept "120 close\n")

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

# The aircraft block of the file without any of its lines; the other
# records of the object (name, parts, stations, sensors) stay.
function(drop_aircraft_block name)
  file(READ ${WORK}/data/public/${name} text)
  string(REGEX REPLACE "\n(position|aileron|elevator|rudder|stabilize|lift|rate|drag|weight|life|thermodynamic_limit|throttle|ram|thrust|fuel|military|afterburner|coefficient|strike|trail_geometry|trail_texture_name|smoke_texture_name):[^\n]*" "" text "${text}")
  string(REGEX REPLACE "\ntailpipe_array:[^\n]*\n\t[^\n]*" "" text "${text}")
  file(WRITE ${WORK}/data/public/${name} "${text}")
endfunction()

# Cases: name, mission script, whether the mission is flown (the damage is
# reported and the mission goes on with the defaults), the reports (regular
# expressions) that must be in the mission log, and those of them that must
# be there exactly once.
set(cases "")
function(case name script flies reports)
  set(cases ${cases} ${name} PARENT_SCOPE)
  set(${name}_script "${${script}}" PARENT_SCOPE)
  set(${name}_flies ${flies} PARENT_SCOPE)
  set(${name}_reports "${reports}" PARENT_SCOPE)
  set(${name}_once "${ARGN}" PARENT_SCOPE)
endfunction()

# The records a jet's file must give to fly.
# (Without its ram line the engine needs no fuel or military band.)
set(flight_records aileron elevator rudder lift weight life throttle thrust)
set(lance_flight "")
foreach(record IN LISTS flight_records)
  list(APPEND lance_flight "lance.txt\\)に飛行に要る${record}:の行がありません")
endforeach()
set(air_reports "training_air.txt\\)のair_factor_array:の表がないか欠けています"
                "training_air.txt\\)のmach_factor_array:の表がないか欠けています")

if(GROUP STREQUAL "terrain")
  # The reports of a setup that failed stay in the mission log.
  case(heights_cut training NO "island_-128_-128_128x128\\.bin\\)が128 x 128の大きさに足りません;ミッションのセットアップに失敗")
  # Without its list the island is flat at its base altitude.
  case(topography_half training YES "地形データのファイル\\([^)]*island.txt\\)にtopography_array:の高さファイルの一覧がないか欠けています")
  # Without its field there is no grid to build: the game ends.
  case(topography_empty training NO "island.txt\\)にfield:の行がありません;island.txt\\)にtopography_array:;fieldの分割\\(0,0,0.000000\\)が不正です"
       "island.txt\\)にfield:" "island.txt\\)にtopography_array:")
  case(air_half training YES "大気データのファイル\\([^)]*training_air.txt\\)のmach_factor_array:の表がないか欠けています")
  # The default rows everywhere.
  case(air_empty training YES "${air_reports}" ${air_reports})
elseif(GROUP STREQUAL "objects")
  case(aircraft_half training YES "オブジェクトファイル\\([^)]*lance.txt\\)に飛行に要る")
  # Every record of the block missing: each reported once, the jet falls.
  case(aircraft_block_empty training YES "${lance_flight}" ${lance_flight})
  # The subject's object is found by the name the file lost.
  case(aircraft_empty training NO "自機\\(LANCE\\)のobjectが存在しません")
  # The missile of three stations (one of the jet, two of the enemy).
  case(aam_half intercept YES "オブジェクトファイル\\([^)]*aam.txt\\)に飛行に要る"
       "aam.txt\\)に飛行に要るthrottle:" "aam.txt\\)に飛行に要るthrust:")
  case(agm_half training YES "オブジェクトファイル\\([^)]*agm.txt\\)に飛行に要る")
  case(mantis_half intercept YES "オブジェクトファイル\\([^)]*mantis.txt\\)に飛行に要る")
  case(agm_fcs_lost training YES "agm.txt\\)に射撃に要るFCS:の行がありません" "agm.txt\\)に射撃に要るFCS:")
  case(radar_cut training YES "lance.txt\\)のradar:の行に探知距離がありません")
  case(life_lost training YES "lance.txt\\)に飛行に要るlife:の行がありません" "lance.txt\\)に飛行に要るlife:")
  # The jet's own records the object file reads: each lost one reported
  # once, and text after a line's values with the file and its line.
  case(radar_lost training YES "lance.txt\\)に射撃に要るradar:の行がありません" "lance.txt\\)に射撃に要るradar:")
  case(lock_lost training YES "lance.txt\\)に射撃に要るmaximum_lock_on:の行がありません"
       "lance.txt\\)に射撃に要るmaximum_lock_on:")
  case(box_lost training YES "lance.txt\\)に飛行に要るbox:の行がありません" "lance.txt\\)に飛行に要るbox:")
  case(target_box_lost training YES "training_target.txt\\)に被弾に要るbox:の行がありません"
       "training_target.txt\\)に被弾に要るbox:")
  case(fcs_trailing training YES "lance.txt\\(20\\):FCS:の行の値の後に読めない文字列\\(zz\\)があります"
       "FCS:の行の値の後に読めない文字列")
  case(part_nameless training NO "ozPart\\([^)]*lance_body.txt\\):name:の行がありません")
elseif(GROUP STREQUAL "numbers")
  case(thrust_inf training YES "lance.txt\\([0-9]+\\):数値\\(inf\\)は有限の値ではないため読めません;lance.txt\\)に飛行に要るthrust:")
  case(lift_nan training YES "数値\\(-nan\\)は有限の値ではない;lance.txt\\)に飛行に要るlift:")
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
    set(damaged terrain/island_-128_-128_128x128.bin)
  elseif(CASE STREQUAL "topography_half")
    cut_half(terrain/island.txt)
    set(damaged terrain/island.txt)
  elseif(CASE STREQUAL "topography_empty")
    file(WRITE ${WORK}/data/public/terrain/island.txt "")
    set(damaged terrain/island.txt)
  elseif(CASE STREQUAL "air_half")
    cut_half(mission/training_air.txt)
    set(damaged mission/training_air.txt)
  elseif(CASE STREQUAL "air_empty")
    file(WRITE ${WORK}/data/public/mission/training_air.txt "")
    set(damaged mission/training_air.txt)
  elseif(CASE STREQUAL "aircraft_half")
    cut_half(aircraft/lance.txt)
    set(damaged aircraft/lance.txt)
  elseif(CASE STREQUAL "aircraft_block_empty")
    drop_aircraft_block(aircraft/lance.txt)
    set(damaged aircraft/lance.txt)
  elseif(CASE STREQUAL "aircraft_empty")
    file(WRITE ${WORK}/data/public/aircraft/lance.txt "")
    set(damaged aircraft/lance.txt)
  elseif(CASE STREQUAL "aam_half")
    cut_half(arms/aam.txt)
    set(damaged arms/aam.txt)
  elseif(CASE STREQUAL "agm_half")
    cut_half(arms/agm.txt)
    set(damaged arms/agm.txt)
  elseif(CASE STREQUAL "mantis_half")
    cut_half(aircraft/mantis.txt)
    set(damaged aircraft/mantis.txt)
  elseif(CASE STREQUAL "agm_fcs_lost")
    change_line(arms/agm.txt "\nFCS:" "\n# FCS lost")
    set(damaged arms/agm.txt)
  elseif(CASE STREQUAL "radar_cut")
    change_line(aircraft/lance.txt "\nradar:" "\nradar:\t0.5 0.4")
    set(damaged aircraft/lance.txt)
  elseif(CASE STREQUAL "life_lost")
    change_line(aircraft/lance.txt "\nlife:" "\n# life lost")
    set(damaged aircraft/lance.txt)
  elseif(CASE MATCHES "^(radar|lock|box)_lost$")
    set(record ${CMAKE_MATCH_1})
    if(record STREQUAL "lock")
      set(record maximum_lock_on)
    endif()
    change_line(aircraft/lance.txt "\n${record}:" "\n# ${record} lost")
    set(damaged aircraft/lance.txt)
  elseif(CASE STREQUAL "target_box_lost")
    change_line(mission/training_target.txt "\nbox:" "\n# box lost")
    set(damaged mission/training_target.txt)
  elseif(CASE STREQUAL "fcs_trailing")
    change_line(aircraft/lance.txt "\nFCS:" "\nFCS:\t0.3 0.3 3000 zz")
    set(damaged aircraft/lance.txt)
  elseif(CASE STREQUAL "part_nameless")
    change_line(aircraft/lance_body.txt "\nname:" "\n# name lost")
    set(damaged aircraft/lance_body.txt)
  elseif(CASE STREQUAL "thrust_inf")
    change_line(aircraft/lance.txt "\nthrust:" "\nthrust: 0 inf 80000")
    set(damaged aircraft/lance.txt)
  elseif(CASE STREQUAL "lift_nan")
    change_line(aircraft/lance.txt "\nlift:" "\nlift:\t-nan")
    set(damaged aircraft/lance.txt)
  elseif(CASE STREQUAL "gun_count")
    change_line(aircraft/lance.txt "GUN 50" "GUN 2000000000\t0.5 0.75\t0 0 1")
    set(damaged aircraft/lance.txt)
  elseif(CASE STREQUAL "cloud_range_nan")
    change_line(mission/training.txt "\ncloud_range:" "\ncloud_range: nan 19000 20000")
    set(damaged mission/training.txt)
  elseif(CASE STREQUAL "cloud_aspect_inf")
    change_line(mission/training.txt "\ncloud_aspect:" "\ncloud_aspect: INF")
    set(damaged mission/training.txt)
  elseif(CASE STREQUAL "fog_huge")
    change_line(mission/training.txt "\nfog:" "\nfog: 160 176 192 1000 1e999")
    set(damaged mission/training.txt)
  endif()

  file(WRITE ${WORK}/script.txt "${${CASE}_script}")
  if(CASE MATCHES "^(part_nameless|topography_empty)$")
    # A mission that fails to load, or whose terrain has no grid to build,
    # ends the game: its box at the exit is the only one, the reason is in
    # the mission log, and the game ends with 1.
    hang_guard(400 guard)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env ${headless} OZ_SCRIPT=script.txt OZ_FRAMES=400 ${PROGRAM}
      WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT ${guard})
    string(REGEX MATCHALL "MessageBox" boxes "${err}")
    list(LENGTH boxes box_count)
    if(NOT rc EQUAL 1 OR NOT box_count EQUAL 1 OR NOT err MATCHES "MessageBox[^\n]*ゲーム中なんらかのエラー")
      fail("not ended by the exit box alone (exit ${rc})")
    endif()
  else()
    run_headless(${WORK} script.txt 400)
  endif()

  # The reports are in the mission log (it keeps a failed setup's), each
  # of the once list exactly once.
  set(logs "")
  if(EXISTS ${WORK}/mission.log)
    file(READ ${WORK}/mission.log logs)
  endif()
  foreach(report IN LISTS ${CASE}_reports)
    if(NOT logs MATCHES "${report}")
      fail("not in the mission log: ${report}")
    endif()
  endforeach()
  foreach(report IN LISTS ${CASE}_once)
    expect_once("${logs}" "${report}")
  endforeach()

  # A mission flown on defaults stores the record of its attempt, and the
  # damaged file is never written back over its public copy; one that
  # cannot stand on the damage is not flown and writes nothing back.
  if(NOT ${CASE}_flies)
    if(EXISTS ${WORK}/result.txt)
      fail("the mission was flown")
    endif()
    file(GLOB_RECURSE written ${WORK}/data/private/*)
    if(written)
      fail("written back: ${written}")
    endif()
  else()
    if(NOT EXISTS ${WORK}/result.txt)
      fail("the mission was not flown on the defaults")
    endif()
    if(EXISTS ${WORK}/data/private/${damaged})
      fail("the damaged ${damaged} was written back")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
