# Runs the real program headless on copies of the sample data set with one
# data file damaged each (cut, cut inside a line, garbled, emptied, swapped
# for another file, a name in it changed) and checks that the report of the
# damage names the file: the damaged file with the line where there is one,
# or the file that named what is missing. The report must be in the logs and,
# the copies running in development mode, in a message box too. No case may
# crash the game or leak.
#   -DPROGRAM=<the game> -DDATA=<the data folder> -DWORK=<a scratch folder>
#   -DGROUP=<shapes|world|sound>: the cases of one group
include(${CMAKE_CURRENT_LIST_DIR}/sample_data.cmake)
# An empty argument of a damage is an argument.
cmake_policy(SET CMP0007 NEW)

# Into TRAINING, or CAMPAIGN's first mission (INTERCEPT: in development mode
# the EDITOR row stands between TRAINING and CAMPAIGN); the window closes
# soon after. "menu" stays in the menu (the sound is read at the start).
string(CONCAT training "${engage_training}60 close\n")
engage_campaign(intercept 1)
string(APPEND intercept "70 close\n")
set(menu "20 close\n")

# ---- the damage, to a file of the copy's data/public ----

function(read_data name out)
  set(file ${WORK}/data/public/${name})
  if(NOT EXISTS ${file})
    fail("no file ${name} to damage")
  endif()
  file(READ ${file} text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The first match of the regular expression becomes the replacement.
function(replace name pattern replacement)
  read_data(${name} text)
  string(REGEX MATCH "${pattern}" found "${text}")
  if(found STREQUAL "")
    fail("nothing matches ${pattern} in ${name}")
  endif()
  string(FIND "${text}" "${found}" at)
  string(LENGTH "${found}" length)
  string(SUBSTRING "${text}" 0 ${at} before)
  math(EXPR after "${at} + ${length}")
  string(SUBSTRING "${text}" ${after} -1 rest)
  file(WRITE ${WORK}/data/public/${name} "${before}${replacement}${rest}")
endfunction()

# The file's first <count> lines only.
function(keep_lines name count)
  file(STRINGS ${WORK}/data/public/${name} lines)
  list(SUBLIST lines 0 ${count} lines)
  list(JOIN lines "\n" text)
  file(WRITE ${WORK}/data/public/${name} "${text}\n")
endfunction()

# The file cut inside a line: its first half of bytes, ending with no line
# feed in the middle of a line.
function(cut_inside name)
  read_data(${name} text)
  string(LENGTH "${text}" length)
  math(EXPR half "${length} / 2")
  string(SUBSTRING "${text}" 0 ${half} text)
  string(REGEX REPLACE "[ \t\n]+$" "" text "${text}")
  string(REGEX REPLACE "[^ \t\n]$" "" text "${text}")
  file(WRITE ${WORK}/data/public/${name} "${text}")
endfunction()

function(empty name)
  file(WRITE ${WORK}/data/public/${name} "")
endfunction()

function(swap name other)
  file(COPY_FILE ${WORK}/data/public/${other} ${WORK}/data/public/${name})
endfunction()

function(lose name)
  file(REMOVE ${WORK}/data/public/${name})
endfunction()

# ---- the cases ----

# A case: its name, its script, the damage (a command and its arguments,
# "|" between the arguments) and the report (a regular expression) that must
# be logged and shown. A report at the start of the game, before the game
# file has turned development mode on, is logged only (BOXLESS); a damage
# that goes without a report leaves a log line and never a box (LOGGED).
set(cases "")
function(case name script damage report)
  set(cases ${cases} ${name} PARENT_SCOPE)
  set(${name}_script "${${script}}" PARENT_SCOPE)
  set(${name}_damage "${damage}" PARENT_SCOPE)
  set(${name}_report "${report}" PARENT_SCOPE)
  set(${name}_boxless NO PARENT_SCOPE)
  set(${name}_logged NO PARENT_SCOPE)
  if("${ARGN}" STREQUAL "BOXLESS")
    set(${name}_boxless YES PARENT_SCOPE)
  elseif("${ARGN}" STREQUAL "LOGGED")
    set(${name}_boxless YES PARENT_SCOPE)
    set(${name}_logged YES PARENT_SCOPE)
  endif()
endfunction()

# A report as the reporter writes it, "[<source>:<line>]" and its text; one
# placed in a file (and line) begins "ファイル<the name>(<line>):".
set(located "\\[[A-Za-z_]+:[0-9]+\\]")
set(in "ファイル[^\n]*")
set(line "\\([0-9]+\\):")

if(GROUP STREQUAL "shapes")
  case(geometry_garbled training "replace|aircraft/lance_geometry.txt|\n\t0 0.55 6\n|\n\t0 ?? 6\n"
       "${in}lance_geometry\\.txt${line}ozPoint::scan\\(\\):書式異常")
  case(geometry_emptied training "empty|aircraft/lance_geometry.txt"
       "${in}lance_geometry\\.txt:点データの読みこみに失敗しました")
  # Both jets have a part named body: the report says whose.
  case(geometry_cut_inside training "cut_inside|aircraft/lance_geometry.txt"
       "${in}lance_geometry\\.txt[:(][^\n]*body")
  case(part_names_a_lost_geometry training "replace|aircraft/lance_body.txt|lance_geometry.txt|lost.txt"
       "${in}lance_body\\.txt${line}パス\\(aircraft\\)のファイル\\(lost.txt\\)")
  case(object_station_count training "replace|aircraft/lance.txt|GUN 50|GUN 70000"
       "${in}lance\\.txt${line}ハードポイントの数\\(70000\\)")
  case(object_station_unknown training "replace|aircraft/lance.txt|AAM 2|AIM 2"
       "${in}lance\\.txt:arsenalには兵装\\(AIM\\)がありません")
  case(arms_nameless training "replace|arms/aam.txt|\nname:[^\n]*|\n# no name"
       "${in}lance\\.txt:兵装\\(AAM\\):実装されていません")
  case(arsenal_cut training "keep_lines|arsenal.txt|5" "${in}arsenal\\.txt[^\n]*配列\\[2/5\\]の書式異常" BOXLESS)
elseif(GROUP STREQUAL "world")
  case(effect_emptied training "empty|effect/effect.txt" "${in}training\\.txt:[^\n]*texture\\(@cloud\\)がみつかりません")
  case(mission_object_lost training "replace|mission/training.txt|object_filename: aircraft.lance.txt\n|"
       "${in}training\\.txt:自機\\(LANCE\\)のobjectが存在しません")
  case(subject_object_renamed training "replace|mission/training_target_1.txt|object_name:[^\n]*|object_name: NOPE"
       "${in}training_target_1\\.txt:object\\(NOPE\\)がみつかりませんでした")
  case(enemy_object_lost intercept "replace|mission/campaign1.txt|object_filename: aircraft.mantis.txt\n|"
       "${in}campaign1_bandit_1\\.txt:object\\(MANTIS\\)がみつかりませんでした")
  case(include_drive_letter training "replace|mission/training.txt|@include effect.effect.txt|@include C:\\effect.txt"
       "${in}training\\.txt${line}ファイル\\(C:\\\\effect\\.txt\\)のインクルード失敗")
  case(mission_swapped training "swap|mission/training.txt|mission/training_player.txt"
       "${in}training\\.txt:自機の名前が未設定です")
  # A trigger file with no condition it knows is found out at its first pass.
  case(trigger_emptied training "empty|mission/training_music.txt"
       "${in}training_music\\.txt:ozTrigger::exec_condition\\(\\):不明な種別")
elseif(GROUP STREQUAL "sound")
  case(audio_emptied menu "empty|audio.txt" "audioファイル\\([^)]*audio\\.txt\\)にsound_array:の表がありません")
  case(audio_swapped menu "swap|audio.txt|input.txt" "audioファイル\\([^)]*audio\\.txt\\)にsound_array:の表がありません")
  case(audio_cut menu "keep_lines|audio.txt|12"
       "audioファイル\\([^)]*audio\\.txt\\([0-9]+\\)\\)のsound_array:は22行のはずが[0-9]+行で終わっています")
  case(audio_cut_inside menu "cut_inside|audio.txt" "${in}audio\\.txt${line}sound_array:引数の数\\([0-5]\\)の誤り")
  # A sound file found nowhere gives a sound without it, without a report.
  case(sound_file_lost menu "lose|sound/boom_short.wav"
       "${in}audio\\.txt${line}ファイル\\(sound.boom_short\\.wav\\)が見つかりません" LOGGED)
else()
  message(FATAL_ERROR "unknown GROUP ${GROUP}")
endif()

foreach(CASE IN LISTS cases)
  file(REMOVE_RECURSE ${WORK})
  copy_sample_data(${WORK})
  # The command and up to three arguments, an empty one included.
  string(REPLACE "|" ";" damage "${${CASE}_damage}")
  list(LENGTH damage count)
  list(GET damage 0 command)
  foreach(i 1 2 3)
    set(a${i} "")
    if(i LESS count)
      list(GET damage ${i} a${i})
    endif()
  endforeach()
  cmake_language(CALL ${command} "${a1}" "${a2}" "${a3}")

  file(WRITE ${WORK}/script.txt "${${CASE}_script}")
  hang_guard(200 guard)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${headless} OZ_SCRIPT=script.txt OZ_FRAMES=200 ${PROGRAM}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${guard})
  # A damage the game cannot go on with ends it on its exit box with 1;
  # anything else (a sanitizer's report, a signal) is a fault.
  if(err MATCHES "Sanitizer|runtime error")
    fail("exit ${rc} with a sanitizer's report")
  endif()
  if(NOT rc EQUAL 0 AND NOT (rc EQUAL 1 AND err MATCHES "MessageBox[^\n]*ゲーム中なんらかのエラー"))
    fail("exit ${rc}")
  endif()

  set(logs "")
  foreach(log game.log mission.log frame.log)
    if(EXISTS ${WORK}/${log})
      file(READ ${WORK}/${log} text)
      string(APPEND logs "${text}")
    endif()
  endforeach()
  if(NOT logs MATCHES "#${located}${${CASE}_report}")
    fail("not in the logs: ${${CASE}_report}\n--- logs:\n${logs}")
  endif()
  if(NOT ${CASE}_boxless AND NOT err MATCHES "MessageBox\\[Brenvolta\\]: ${located}${${CASE}_report}")
    fail("not in a box: ${${CASE}_report}")
  endif()
  if(${CASE}_logged AND err MATCHES "MessageBox\\[Brenvolta\\]: ${located}${${CASE}_report}")
    fail("in a box, though it goes without a report: ${${CASE}_report}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
