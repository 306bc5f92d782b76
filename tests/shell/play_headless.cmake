# Runs the real program headless on a copy of the sample data set with the
# game file as shipped: a script closes the window at frame 30, another
# quits through the menu, a third flies the training mission for a moment.
# The program must end with 0, log its start and its end, show no message
# box, write no log line to stderr, leave every counter balanced and write
# no frame log; the menu looks as its golden picture. Then a game file that
# is not there: its box, the exit box, and 1; and a start where no display
# answers.
#   -DPROGRAM=<the game> -DCOMPARE=<oz_compare_png> -DDATA=<the data folder>
#   -DGOLDEN=<the menu's golden picture> -DWORK=<a scratch folder>
include(${CMAKE_CURRENT_LIST_DIR}/sample_data.cmake)
file(REMOVE_RECURSE ${WORK})
# The game file as the player gets it.
copy_sample_data(${WORK} PLAYER)
file(WRITE ${WORK}/close.txt "# the player closes the window\n30 close\n")

hang_guard(600 guard)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${headless} OZ_SCRIPT=close.txt OZ_FRAMES=600 OZ_TRACE=trace.txt ${PROGRAM}
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${guard})

if(NOT rc EQUAL 0)
  fail("exit ${rc}")
endif()
if(err MATCHES "MessageBox")
  fail("a message box was shown")
endif()
# Where nothing goes wrong the terminal stays quiet: the game's lines are in
# its logs, and none reaches stderr (a log line begins with "#").
function(expect_quiet what)
  if(err MATCHES "(^|\n)#")
    fail("log lines on stderr ${what}")
  endif()
endfunction()
expect_quiet("in the menu")
# The game log opens before anything the game file names is read: the
# start is in it.
file(READ ${WORK}/game.log log)
if(NOT log MATCHES "game start.*game end")
  fail("no game start and end in the game log:\n${log}")
endif()
expect_balanced("${log}" "the game log" count)
if(NOT count EQUAL 15)
  fail("${count} counter lines in:\n${log}")
endif()
# One window; frames 1 to 29 were presented, the 30th ended the loop.
file(STRINGS ${WORK}/trace.txt windows REGEX "^window_create")
file(STRINGS ${WORK}/trace.txt presents REGEX "^present")
list(LENGTH windows window_count)
list(LENGTH presents present_count)
if(NOT window_count EQUAL 1 OR NOT present_count EQUAL 29)
  fail("${window_count} windows, ${present_count} presents")
endif()

# The player quits through the menu: a click on QUIT (the eighth row of the
# closed main menu), then on "yes" in the dialog. The game ends by itself
# and keeps the player's choices and times in the select file.
file(WRITE ${WORK}/quit.txt "5 mouse move -300 -180\n7 mouse button 0 down\n8 mouse button 0 up\n"
                            "12 mouse move -60 20\n14 mouse button 0 down\n15 mouse button 0 up\n")
file(REMOVE ${WORK}/trace.txt ${WORK}/select.txt)
hang_guard(600 guard)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${headless} OZ_SCRIPT=quit.txt OZ_FRAMES=600 OZ_TRACE=trace.txt
          OZ_SCREENSHOT=menu.png OZ_SCREENSHOT_FRAME=10 ${PROGRAM}
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${guard})
if(NOT rc EQUAL 0)
  fail("exit ${rc} after quitting through the menu")
endif()
if(err MATCHES "MessageBox")
  fail("a message box was shown in the menu")
endif()
expect_quiet("after quitting through the menu")
file(STRINGS ${WORK}/trace.txt presents REGEX "^present")
list(LENGTH presents present_count)
if(present_count GREATER 20)
  fail("the menu's quit did not end the game (${present_count} presents)")
endif()
expect_golden(${WORK}/menu.png ${GOLDEN} "the main menu")
file(READ ${WORK}/select.txt select)
if(NOT select MATCHES "selection: @difficulty ROOKIE\n" OR NOT select MATCHES "engage_time:\tTRAINING_")
  fail("select file:\n${select}")
endif()

# The training mission: MISSIONS opens, TRAINING asks "ENGAGE?", yes starts
# it; the jet is flown with the stick, the gun, a missile and a look up;
# Escape asks "MISSION ABORT?", yes ends it and the menu comes back; the
# window closes at frame 300. The record of the attempt is written, nothing
# is reported, and the terminal stays quiet.
file(WRITE ${WORK}/mission.txt "${engage_training}"
                               "40 key KW down\n60 key KW up\n70 key KSPACE down\n100 key KSPACE up\n"
                               "105 char 61\n110 key KD down\n130 key KD up\n140 key KRETURN down\n"
                               "142 key KRETURN up\n150 key KNUMPAD8 down\n170 key KNUMPAD8 up\n"
                               "180 key KA down\n200 key KA up\n"
                               "230 key KESCAPE down\n231 key KESCAPE up\n"
                               "236 ${yes}\n238 mouse button 0 down\n239 mouse button 0 up\n"
                               "300 close\n")
file(REMOVE ${WORK}/result.txt ${WORK}/game.log ${WORK}/mission.log)
hang_guard(600 guard)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${headless} OZ_SCRIPT=mission.txt OZ_FRAMES=600 ${PROGRAM}
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${guard})
if(NOT rc EQUAL 0)
  fail("exit ${rc} after the training mission")
endif()
if(err MATCHES "MessageBox")
  fail("a message box was shown in the training mission")
endif()
expect_quiet("after the training mission")
if(NOT EXISTS ${WORK}/result.txt)
  fail("no record of the training mission")
endif()
file(READ ${WORK}/result.txt record)
if(NOT record MATCHES "^difficulty:\t@rookie\nname: TRAINING\nstatus: @abort\nrecord:\t[0-9]+\n"
   OR NOT record MATCHES "life:\tPLAYER\t" OR NOT record MATCHES "life:\tTARGET_1\t")
  fail("record file:\n${record}")
endif()
if(EXISTS ${WORK}/frame.log)
  fail("the player's game file writes a frame log")
endif()
file(READ ${WORK}/mission.log mission_log)
if(NOT mission_log MATCHES "------->END_FRAME" OR NOT mission_log MATCHES "subject end")
  fail("mission log:\n${mission_log}")
endif()
file(READ ${WORK}/game.log log)
foreach(want "\\[CONSTRACT MISSION\\]" "\\[DESTRACT MISSION 1\\]" "game end")
  if(NOT log MATCHES "${want}")
    fail("no ${want} in the game log:\n${log}")
  endif()
endforeach()
if(log MATCHES "ミスマッチ|開放不良|初期状態ではありません")
  fail("the mission left something behind:\n${log}")
endif()

# A start that ends on a box: it exits with 1 and shows the box of the game
# file's fault, then the exit box.
#   expect_end_on_box(<exit> <err> <what> <box text as a regular expression>)
function(expect_end_on_box rc err what box)
  if(NOT rc EQUAL 1)
    fail("exit ${rc} ${what}")
  endif()
  foreach(want "MessageBox\\[Brenvolta\\]: ${box}"
               "MessageBox\\[Brenvolta\\]: ゲーム中なんらかのエラー\\(ff000001\\)が発生しました")
    if(NOT err MATCHES "${want}")
      fail("missing ${want}")
    endif()
  endforeach()
endfunction()

# A game file that is not there.
file(MAKE_DIRECTORY ${WORK}/empty)
hang_guard(600 guard)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${headless} OZ_FRAMES=600 ${PROGRAM} -Lleft missing.txt
  WORKING_DIRECTORY ${WORK}/empty RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${guard})
expect_end_on_box(${rc} "${err}" "without a game file" "データファイル\\(missing.txt\\)を開けませんでした")
# The terminal has the two boxes alone: the report of the file that did not
# open is the first box's text, and is not said a second time beside it.
string(CONCAT two_boxes "MessageBox[Brenvolta]: データファイル(missing.txt)を開けませんでした\n"
       "MessageBox[Brenvolta]: ゲーム中なんらかのエラー(ff000001)が発生しました\n")
if(NOT err STREQUAL two_boxes)
  fail("more than the two boxes on the terminal without a game file:\n${err}")
endif()

# Game files that give no menu: empty, or naming a menu file that is not
# there. The game does not stay on a black screen that nothing leaves: the
# box names the game file, the exit box follows, and the exit is 1.
function(expect_no_menu CASE text)
  set(folder ${WORK}/no_menu)
  file(REMOVE_RECURSE ${folder})
  copy_sample_data(${folder} PLAYER)
  file(WRITE ${folder}/data/public/game.txt "${text}")
  hang_guard(600 guard)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${headless} OZ_FRAMES=600 OZ_TRACE=trace.txt ${PROGRAM}
    WORKING_DIRECTORY ${folder} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${guard})
  expect_end_on_box(${rc} "${err}" "on a game file without a menu"
                    "データファイル\\(game.txt\\)のメニューを表示できません\n")
  file(STRINGS ${folder}/trace.txt presents REGEX "^present")
  if(presents)
    fail("frames were presented")
  endif()
endfunction()
expect_no_menu("an empty game file" "")
expect_no_menu("a missing menu file" "menu_filename:\tmenu\\missing.txt\n")

# Started without a video driver named (SDL_VIDEODRIVER unset, or set to
# nothing), where no display answers: the game does not fall back to a
# driver that shows nothing and play where nobody sees it. It says its
# window could not be made, gives the exit box, and ends with 1, having
# presented nothing.
list(FILTER headless EXCLUDE REGEX "^SDL_VIDEODRIVER=")
foreach(CASE unset empty)
  set(folder ${WORK}/no_display_${CASE})
  file(REMOVE_RECURSE ${folder})
  copy_sample_data(${folder} PLAYER)
  if(CASE STREQUAL "unset")
    set(driver --unset=SDL_VIDEODRIVER)
  else()
    set(driver SDL_VIDEODRIVER=)
  endif()
  hang_guard(600 guard)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=WAYLAND_DISPLAY ${driver} DISPLAY=:65000 ${headless}
            OZ_FRAMES=600 OZ_TRACE=trace.txt ${PROGRAM}
    WORKING_DIRECTORY ${folder} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${guard})
  expect_end_on_box(${rc} "${err}" "where no display answers" "ウィンドウの生成に失敗しました\n")
  file(STRINGS ${folder}/trace.txt presents REGEX "^present")
  if(presents)
    fail("frames were presented where no display answers")
  endif()
endforeach()
unset(CASE)
