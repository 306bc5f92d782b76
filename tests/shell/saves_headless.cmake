# Runs the real program headless through a flown training mission where its
# saves cannot land as the game file names them, and checks that each is
# told with its file and folder: the select file, the record, the private
# copy below data/private and the logs, in folders that are files (which stop
# root too) and, for other users, in folders that cannot be written into.
# Links planted where the saves write first, to a file outside the game's
# folder, leave that file as it was, and the saves land as plain files. Save
# names too long for the game file's records are refused with a report (a
# box in development mode), and a session that saved nothing for them says
# so once at its end. Logs whose names hold links or named pipes are told
# and left alone.
#   -DPROGRAM=<the game> -DDATA=<the data folder> -DWORK=<a scratch folder>
include(${CMAKE_CURRENT_LIST_DIR}/sample_data.cmake)
set(game ${WORK}/game)

# The copy of the data set, the game file as the player has it or with the
# developers' settings (DEVELOP).
function(fresh)
  file(REMOVE_RECURSE ${WORK})
  if("${ARGN}" STREQUAL "DEVELOP")
    copy_sample_data(${game})
  else()
    copy_sample_data(${game} PLAYER)
  endif()
endfunction()

# The game file's line of the record becomes the record with the value.
function(set_name record value)
  file(READ ${game}/data/public/game.txt text)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REGEX REPLACE "\n${record}:[^\n]*" "\n${record}:\t${value}" changed "${text}")
  if(changed STREQUAL text)
    fail("no line ${record}: in game.txt")
  endif()
  file(WRITE ${game}/data/public/game.txt "${changed}")
endfunction()

# The training mission engaged and flown for a few seconds, then the window
# closed, which sets the mission down and saves the select file. The exit
# must be 0.
function(fly)
  file(WRITE ${game}/script.txt "${engage_training}120 close\n")
  hang_guard(300 guard)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${headless} OZ_SCRIPT=script.txt OZ_FRAMES=300 ${PROGRAM}
    WORKING_DIRECTORY ${game} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${guard})
  set(err "${err}" PARENT_SCOPE)
  if(NOT rc EQUAL 0)
    fail("exit ${rc}")
  endif()
endfunction()

# 1. Every save of the session names a folder that cannot take it: none
#    lands, each is told on stderr (no log can be opened) with its name,
#    the logs once each, the private copy with the folder below
#    data/private it was to lie in.
set(told "ログファイル\\(saves\\\\game.log\\)を開けません"
         "ログファイル\\(saves\\\\mission.log\\)を開けません"
         "ログオープンファイル\\(saves\\\\input.log\\)をモード\\(w\\)で開けていません"
         "記録ファイル\\(saves\\\\result.txt\\)を作成できません"
         "パス\\(data\\\\private\\\\\\)のファイル\\(saves\\\\result.txt\\)をモード\\(w\\)で開けません。"
         "ozMenu::seva_record\\(\\):ファイル\\(saves\\\\select.txt\\)が開けません")
execute_process(COMMAND id -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
set(kinds "files")
if(NOT user STREQUAL "0")
  list(APPEND kinds "shut")
endif()
foreach(CASE IN LISTS kinds)
  fresh()
  foreach(record select_filename result_filename game_log mission_log input_log)
    string(REGEX REPLACE "_(filename|log)$" "" stem ${record})
    if(record MATCHES "_filename$")
      set_name(${record} "saves\\${stem}.txt")
    else()
      set_name(${record} "saves\\${stem}.log")
    endif()
  endforeach()
  file(REMOVE_RECURSE ${game}/data/private)
  if(CASE STREQUAL "files")
    file(WRITE ${game}/saves "a file, not a folder\n")
    file(WRITE ${game}/data/private "a file, not a folder\n")
  else()
    file(MAKE_DIRECTORY ${game}/saves ${game}/data/private)
    file(CHMOD ${game}/saves ${game}/data/private PERMISSIONS OWNER_READ OWNER_EXECUTE)
  endif()
  fly()
  foreach(pattern IN LISTS told)
    expect_once("${err}" "${pattern}")
  endforeach()
  if(CASE STREQUAL "shut")
    file(CHMOD ${game}/saves ${game}/data/private PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    file(GLOB landed ${game}/saves/* ${game}/data/private/*)
    if(landed)
      fail("saved into a folder that cannot be written into: ${landed}")
    endif()
  endif()
endforeach()
unset(CASE)

# 2. Links planted where the select file, the record and the private copy
#    are written first lead to a file outside the game's folder: it stays
#    as it was, and each save lands as a plain file.
fresh(DEVELOP)
set(outside ${WORK}/outside/victim.txt)
file(WRITE ${outside} "the player's own file\n")
set(saves select.txt result.txt data/private/result.txt)
foreach(save IN LISTS saves)
  file(CREATE_LINK ${outside} ${game}/${save}.~oz SYMBOLIC)
endforeach()
fly()
file(READ ${outside} text)
if(NOT text STREQUAL "the player's own file\n")
  fail("the file outside was written through a link:\n${text}")
endif()
foreach(save IN LISTS saves)
  file(SIZE ${game}/${save} size)
  if(IS_SYMLINK ${game}/${save} OR EXISTS ${game}/${save}.~oz OR NOT size GREATER 0)
    fail("${save} did not land as a plain file")
  endif()
endforeach()
file(READ ${game}/select.txt text)
if(NOT text MATCHES "engage_time:\tTRAINING_")
  fail("the select file holds:\n${text}")
endif()

# 3. The select and record names too long for their records, as a line the
#    reader cannot take whole (250 characters) and as a name past the
#    record's 63: each refusal is a report in a box, the session saves
#    neither file and says so once at its end, in a box and in a log.
foreach(length 250 100)
  set(CASE "names of ${length}")
  fresh(DEVELOP)
  string(REPEAT "n" ${length} long)
  set_name(select_filename "${long}")
  set_name(result_filename "${long}")
  fly()
  foreach(record select_filename result_filename)
    expect_once("${err}" "MessageBox[^\n]*データファイル\\(game.txt\\)の${record}:の名前が長すぎるため")
  endforeach()
  set(unsaved "名前が長すぎて受け付けられなかったため、select_filename: result_filename:のファイルを保存していません")
  expect_once("${err}" "MessageBox[^\n]*${unsaved}")
  # And in the log that is current at the end (the mission log, as the
  # window closed during the mission), without the boxes.
  set(err "")
  reported_text(${game} logged)
  expect_once("${logged}" "${unsaved}")
  file(GLOB written ${game}/nnn* ${game}/data/private/nnn* ${game}/select.txt ${game}/result.txt)
  if(written)
    fail("saved under another name: ${written}")
  endif()
endforeach()
unset(CASE)
# 4. Logs whose names hold no plain file: a named pipe at every log's name,
#    then links (to a file outside the game's folder, and to nothing), and
#    the pipes again in development mode; the device maps of the home a
#    named pipe, then a link to nothing. The game neither waits on a pipe
#    (the run is bounded by its frames) nor writes through a link: each log
#    is told once with its name (in a box alone in development mode, not
#    with an echo on stderr), the mission flies without it and the session
#    ends through its quit path.
#    A full log at a pipe's name is told the same way.
set(outside ${WORK}/outside)
set(maps ${WORK}.home/home/.config/brenvolta/device-maps.txt)
file(MAKE_DIRECTORY ${WORK}.home/home/.config/brenvolta)
foreach(CASE pipes links "boxed pipes")
  if(CASE STREQUAL "boxed pipes")
    # Development mode: each refusal is a box, and is told in that box alone.
    fresh(DEVELOP)
  else()
    fresh()
    file(APPEND ${game}/data/public/game.txt "frame_log:\tframe.log\n")
  endif()
  file(WRITE ${outside}/victim.txt "the player's own file\n")
  foreach(log game mission frame input)
    if(CASE MATCHES "pipes")
      execute_process(COMMAND mkfifo ${game}/${log}.log RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        fail("no named pipe could be made")
      endif()
    elseif(log STREQUAL "game" OR log STREQUAL "frame")
      file(CREATE_LINK ${outside}/victim.txt ${game}/${log}.log SYMBOLIC)
    else()
      file(CREATE_LINK ${outside}/${log}.log ${game}/${log}.log SYMBOLIC)
    endif()
  endforeach()
  # The device maps of the run's home: a named pipe, or a link to nothing.
  file(REMOVE ${maps})
  if(CASE STREQUAL "pipes")
    execute_process(COMMAND mkfifo ${maps})
  elseif(CASE STREQUAL "links")
    file(CREATE_LINK ${outside}/maps.txt ${maps} SYMBOLIC)
  endif()
  fly()
  foreach(log game mission frame)
    expect_once("${err}" "ログファイル\\(${log}.log\\)を開けません")
  endforeach()
  expect_once("${err}" "ログオープンファイル\\(input.log\\)をモード\\(w\\)で開けていません")
  if(NOT CASE STREQUAL "boxed pipes")
    # Named from the home folder, so that the report's line holds the name
    # however deep the home lies.
    expect_once("${err}" "ファイルへのアクセス失敗\\(~/\\.config/brenvolta/device-maps\\.txt\\)")
  endif()
  file(READ ${outside}/victim.txt text)
  file(GLOB made ${outside}/*.log ${outside}/maps.txt)
  if(NOT text STREQUAL "the player's own file\n" OR made)
    fail("written through a link: ${text} ${made}")
  endif()
  if(NOT EXISTS ${game}/select.txt)
    fail("the session did not end through its quit path")
  endif()
endforeach()
set(CASE "full log")
fresh()
file(APPEND ${game}/data/public/game.txt "full_log:\tall.log\n")
execute_process(COMMAND mkfifo ${game}/all.log)
file(WRITE ${game}/script.txt "")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${headless} OZ_SCRIPT=script.txt OZ_FRAMES=20 ${PROGRAM}
  WORKING_DIRECTORY ${game} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 480)
if(NOT rc EQUAL 0)
  fail("exit ${rc}")
endif()
expect_once("${err}" "ログファイル\\(all.log\\)を開けません")
unset(CASE)
file(REMOVE_RECURSE ${WORK} ${maps})
