# The real program headless, as a player uses its keys and dialogs. One
# input does one thing, each run with the real clock as well as the virtual
# one:
#   keys     the throttle: F7 held for 100 frames takes it to idle and the
#            thrust below 0.6 of full, and it stays; T, given "throttle
#            down" in the player's saved map, held for 100 frames takes it
#            one step (683) back. A private input file made for the
#            throttle's two pairs of earlier versions (its two actions a
#            step of 8192, then Page Up and Page Down 683 a frame) gets the
#            later pair on all four keys: one press of F7, the key of
#            "throttle down", takes the throttle 683 back. The stick: A
#            pressed and held rolls the jet left and D right, and let go
#            the stick is back in the centre.
#   click    the click on "no" of "MISSION ABORT?", its button held over the
#            dialog's close with a bunker in the gun sight, fires nothing
#            (the rounds stay 500), nor does Space answering it; the button
#            held in flight does fire.
#   config   Escape closes the configuration dialog and opens no "GAME
#            QUIT?", nor does Escape held as F10 saves and closes it: the
#            box's place in the menu is as it is without the dialog.
# The pictures of each run are left in the work folder to be looked at.
#   -DPROGRAM=<the game> -DCOMPARE=<oz_compare_png> -DDATA=<the data folder>
#   -DWORK=<a scratch folder> -DPART=keys|click|config
include(${CMAKE_CURRENT_LIST_DIR}/sample_data.cmake)

# Escape and "yes" to "MISSION ABORT?", then the window closes.
function(abort_at frame out)
  math(EXPR b "${frame} + 6")
  math(EXPR c "${frame} + 8")
  math(EXPR d "${frame} + 9")
  math(EXPR e "${frame} + 40")
  string(CONCAT script "${frame} key KESCAPE down\n${frame} key KESCAPE up\n${b} ${yes}\n${c} mouse button 0 down\n"
         "${d} mouse button 0 up\n${e} close\n")
  set(${out} "${script}" PARENT_SCOPE)
endfunction()

# One run in a fresh copy of the data with the clock given: its trace and
# mission log, and the picture of one frame. RECORDED: the stick keys of
# the recorded pilots; TWO_PAIRS: a private input file with the throttle's
# two pairs of earlier versions; MAPPED: a saved map of the keyboard that
# gives "throttle down" (the 22nd action) T.
function(run name clock script shot_frame)
  set(work ${WORK}/${name}_${clock})
  file(REMOVE_RECURSE ${work})
  copy_sample_data(${work})
  if("${ARGN}" STREQUAL "RECORDED")
    use_recorded_key_steps(${work} 8192 2048)
  elseif("${ARGN}" STREQUAL "TWO_PAIRS")
    file(READ ${work}/data/public/input.txt text)
    string(REGEX REPLACE "\t@digital_throttle\t[^\n]*\n\t@digital_throttle\t[^\n]*\n"
           "\t@digital_throttle\t@throttle_down @throttle_up\t0 30720 34815 65535  8192 0\n\t@digital_throttle\t@page-down @page-up\t0 30720 34815 65535  683 0\n"
           text "${text}")
    string(REGEX MATCHALL "\t@digital_throttle\t" pairs "${text}")
    list(LENGTH pairs count)
    if(NOT count EQUAL 2 OR NOT text MATCHES "input_assigns:\t16\n")
      fail("the throttle's lines of the input file are not where the two pairs go")
    endif()
    file(WRITE ${work}/data/private/input.txt "${text}")
  elseif("${ARGN}" STREQUAL "MAPPED")
    file(WRITE ${work}/config/brenvolta/device-maps.txt
         "{6B1D5E20-93A7-4C1E-8F52-B0E7A4C3D915} keyboard 21 04000014\n")
  endif()
  file(WRITE ${work}/script.txt "${script}")
  run_headless(${work} script.txt 1200 OZ_CLOCK=${clock} OZ_TRACE=trace.txt XDG_CONFIG_HOME=${work}/config
               OZ_SCREENSHOT=frame.png OZ_SCREENSHOT_FRAME=${shot_frame})
  set(err "${err}" PARENT_SCOPE)
  if(NOT EXISTS ${work}/frame.png)
    fail("${name} (${clock} clock): no picture of frame ${shot_frame}")
  endif()
endfunction()

# The throttle, thrust, aileron and place of the player as the mission of a
# run ended (its report in the mission log).
function(report name clock throttle thrust aileron x)
  file(READ ${WORK}/${name}_${clock}/mission.log log)
  string(REGEX MATCH "aviate-report\\[PLAYER\\][^#]*#aircraft-report:[^#]*" found "${log}")
  if(NOT found MATCHES "aer\\(([-0-9.]+),[^\n]*\nc\\(([-0-9.]+),[^f]*f\\(([-0-9.]+),([-0-9.]+),")
    fail("${name} (${clock} clock): no report of the player:\n${log}")
  endif()
  set(${aileron} ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(${x} ${CMAKE_MATCH_2} PARENT_SCOPE)
  set(${throttle} ${CMAKE_MATCH_3} PARENT_SCOPE)
  set(${thrust} ${CMAKE_MATCH_4} PARENT_SCOPE)
endfunction()

# The rounds the HUD showed, every one the trace holds.
function(rounds name clock out)
  file(STRINGS ${WORK}/${name}_${clock}/trace.txt shown REGEX "^gauge 423 GUN")
  list(REMOVE_DUPLICATES shown)
  set(${out} "${shown}" PARENT_SCOPE)
endfunction()

foreach(clock virtual real)
  if(PART STREQUAL "keys")
    # LANCE's throttle and thrust run from 0 to 80000 and start full.
    abort_at(300 end)
    run(f7_held ${clock} "${engage_training}40 key f7 down\n140 key f7 up\n${end}" 290)
    report(f7_held ${clock} throttle thrust aileron x)
    if(NOT throttle EQUAL 0 OR NOT thrust LESS 48000)
      fail("${clock} clock: F7 held for 100 frames left the throttle at ${throttle} and the thrust at ${thrust}")
    endif()
    # 683 of the 30720 above the dead zone is 1032 of the 46400 above
    # LANCE's middle throttle (78968); the earlier pair's 8192 would be
    # 12373.
    run(mapped ${clock} "${engage_training}40 key KT down\n140 key KT up\n${end}" 120 MAPPED)
    report(mapped ${clock} throttle thrust aileron x)
    if(NOT throttle GREATER 78900 OR NOT throttle LESS 79050)
      fail("${clock} clock: T, given the throttle, held for 100 frames left it at ${throttle}, not 683 back")
    endif()
    run(two_pairs ${clock} "${engage_training}40 key f7 down\n42 key f7 up\n${end}" 120 TWO_PAIRS)
    report(two_pairs ${clock} throttle thrust aileron x)
    if(NOT throttle GREATER 78900 OR NOT throttle LESS 79050)
      fail("${clock} clock: with the two pairs one press of F7 left the throttle at ${throttle}, not 683 back")
    endif()
    # The stick: A rolls left, D right, each held 40 frames and let go 20
    # frames before the end; the jet turns off the straight flight's line.
    abort_at(200 end)
    run(straight ${clock} "${engage_training}${end}" 60)
    run(roll_left ${clock} "${engage_training}40 key KA down\n80 key KA up\n${end}" 60)
    run(roll_right ${clock} "${engage_training}40 key KD down\n80 key KD up\n${end}" 60)
    report(straight ${clock} throttle thrust aileron straight_x)
    foreach(side left right)
      report(roll_${side} ${clock} throttle thrust aileron ${side}_x)
      if(NOT aileron EQUAL 0)
        fail("${clock} clock: the stick let go of the roll ${side} stood at ${aileron}, not in the centre")
      endif()
    endforeach()
    if(NOT left_x LESS straight_x OR NOT right_x GREATER straight_x)
      fail("${clock} clock: rolled left the jet ended at x ${left_x}, right at ${right_x}, straight at ${straight_x}")
    endif()
  elseif(PART STREQUAL "click")
    # The recorded training pilot's first dive (pilots/training.txt) has
    # the first bunker in the gun sight from frame 214 on, where the pilot
    # holds the gun. Here "MISSION ABORT?" opens at frame 200 instead, and
    # "no" is pressed at 210 and let go at 260, fifty frames after the
    # dialog has closed, as the bunker comes into the sight; or Space, which
    # clicks for the mouse and is the gun, answers it and is held as long.
    pilot_before(dive training 200)
    set(dive "${engage_training}${dive}")
    abort_at(320 end)
    set(asked "200 key KESCAPE down\n200 key KESCAPE up\n206 ${no}\n")
    run(clicked ${clock} "${dive}${asked}210 mouse button 0 down\n260 mouse button 0 up\n${end}" 230 RECORDED)
    run(space ${clock} "${dive}${asked}210 key KSPACE down\n260 key KSPACE up\n${end}" 230 RECORDED)
    foreach(answer clicked space)
      rounds(${answer} ${clock} shown)
      if(NOT shown STREQUAL "gauge 423 GUN  500/ 500")
        fail("${clock} clock: the ${answer} that answered \"MISSION ABORT?\" fired: ${shown}")
      endif()
    endforeach()
    # The same button held in flight, the bunker in the sight, fires.
    run(fired ${clock} "${dive}214 mouse button 0 down\n248 mouse button 0 up\n${end}" 230 RECORDED)
    rounds(fired ${clock} shown)
    if(NOT shown MATCHES "GUN  4[0-9][0-9]/ 500")
      fail("${clock} clock: the button held in flight fired nothing: ${shown}")
    endif()
  elseif(PART STREQUAL "config")
    # CONFIG (the menu's sixth row) is clicked at frame 7; the dialog then
    # counts its own frames. Escape is pressed and let go in it; or Escape
    # is pressed, F10 saves and closes it, and Escape is let go 30 frames
    # after. The picture of frame 80, the arrow on CONFIG; the window
    # closes at frame 90.
    set(to_config "5 mouse move -280 -196\n")
    set(click "7 mouse button 0 down\n8 mouse button 0 up\n")
    set(close "90 close\n")
    run(menu ${clock} "${to_config}${close}" 80)
    run(escape ${clock} "${to_config}${click}12 key KESCAPE down\n14 key KESCAPE up\n${close}" 80)
    run(saved ${clock} "${to_config}${click}12 key KESCAPE down\n14 key KF10 down\n15 key KF10 up\n45 key KESCAPE up\n${close}" 80)
    foreach(closed escape saved)
      execute_process(COMMAND ${COMPARE} ${WORK}/menu_${clock}/frame.png ${WORK}/${closed}_${clock}/frame.png
                              266 404 534 496 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
      if(NOT rc EQUAL 0)
        fail("${clock} clock: a dialog stands in the menu after the configuration dialog closed (${closed}): ${out}")
      endif()
    endforeach()
    if(NOT EXISTS ${WORK}/saved_${clock}/config/brenvolta/device-maps.txt)
      fail("${clock} clock: F10 saved no maps")
    endif()
  else()
    message(FATAL_ERROR "no part ${PART}: keys, click or config")
  endif()
endforeach()
