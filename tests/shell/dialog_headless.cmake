# The real program headless: a dialog is the top layer of the menu. The
# menu's OPTIONS and EFFECTS are opened with five of the effects' choices,
# so that their labels run down through the place of the dialogs' box, and
# Escape asks "GAME QUIT?". Inside the box the picture is the one the same
# dialog shows over the closed menu: no label behind it shows through.
# Without the dialog the two menus differ there, so the labels do lie
# behind the box. In the training mission, "MISSION COMPLETE!!" that comes
# as the player answers "MISSION ABORT?" takes no click meant for that,
# the jet lost after its CONTINUE asks "MISSION FAILED", and a dialog that
# closes over the firing gun ends the gun's sound.
#   -DPROGRAM=<the game> -DCOMPARE=<oz_compare_png> -DDATA=<the data folder>
#   -DWORK=<a scratch folder>
include(${CMAKE_CURRENT_LIST_DIR}/sample_data.cmake)

# The player's menu (800 x 600, 16 pixels a row from y 16, each depth 80
# further right), the cursor from the middle of the screen: OPTIONS (row 4),
# EFFECTS (row 10), then BUFFERS, TRAILS, SMOKE, FLAMES and CLOUDS (rows 17
# to 13, from the bottom up, so that each stays where it is while the ones
# below it open). Their choices, then CONFIG and QUIT, fill the rows down
# through the place of the box, y 402 to 498.
string(CONCAT opened "5 mouse move -300 -212\n7 mouse button 0 down\n8 mouse button 0 up\n"
              "11 mouse move 80 96\n13 mouse button 0 down\n14 mouse button 0 up\n"
              "17 mouse move 80 112\n19 mouse button 0 down\n20 mouse button 0 up\n"
              "23 mouse move 0 -16\n25 mouse button 0 down\n26 mouse button 0 up\n"
              "29 mouse move 0 -16\n31 mouse button 0 down\n32 mouse button 0 up\n"
              "35 mouse move 0 -16\n37 mouse button 0 down\n38 mouse button 0 up\n"
              "41 mouse move 0 -16\n43 mouse button 0 down\n44 mouse button 0 up\n")
# The arrow then goes to the top right, clear of the box.
set(away "47 mouse move 440 -132\n")
set(quit "50 key KESCAPE down\n51 key KESCAPE up\n")

# The box of the dialogs: 6 rows high about y 450, 17 letters wide about
# x 400, (264, 402) to (536, 498); compared two pixels inside its edge.
set(box 266 404 534 496)

# One run in a fresh copy of the data with the game file as shipped: the
# picture of frame 56.
function(shoot run script)
  set(work ${WORK}/${run})
  file(REMOVE_RECURSE ${work})
  copy_sample_data(${work} PLAYER)
  file(WRITE ${work}/script.txt "${script}")
  run_headless(${work} script.txt 60 OZ_SCREENSHOT=frame.png OZ_SCREENSHOT_FRAME=56)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Do two runs' pictures agree in the box?
function(box_agrees first second result)
  execute_process(COMMAND ${COMPARE} ${WORK}/${first}/frame.png ${WORK}/${second}/frame.png ${box}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc GREATER 1)
    fail("the pictures of ${first} and ${second} could not be compared: ${out}")
  endif()
  if(rc EQUAL 0)
    set(${result} ON PARENT_SCOPE)
  else()
    set(${result} OFF PARENT_SCOPE)
  endif()
  set(compared "${out}" PARENT_SCOPE)
endfunction()

shoot(closed "${away}")
shoot(opened "${opened}${away}")
shoot(closed_quit "${away}${quit}")
shoot(opened_quit "${opened}${away}${quit}")

box_agrees(closed opened same)
if(same)
  fail("no label of the opened menu lies where the dialog's box goes: ${compared}")
endif()
box_agrees(closed_quit opened_quit same)
if(NOT same)
  fail("the labels behind \"GAME QUIT?\" show in its box: ${compared}(pictures in ${WORK})")
endif()

# The frames of a run's trace (counted by its presents) at which the gun's
# loop began ("@fire-open" on channel 2), a dialog's button was clicked
# after it, and the gun's channel stopped after the loop began (after the
# click, with CLICKED).
#   gun_frames(<run folder> [CLICKED])
function(gun_frames work)
  # The caller's frames of an earlier run are not this run's.
  unset(looped)
  unset(clicked)
  unset(ended)
  file(STRINGS ${work}/trace.txt lines)
  set(frame 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^present")
      math(EXPR frame "${frame} + 1")
    elseif(line MATCHES "^audio play 2 .*gun\\.wav queued$" AND NOT DEFINED looped)
      set(looped ${frame})
    elseif(DEFINED looped AND NOT DEFINED clicked AND NOT DEFINED ended AND line MATCHES "^audio play 5 .*click\\.wav")
      set(clicked ${frame})
    elseif(DEFINED looped AND NOT DEFINED ended AND line MATCHES "^audio stop(_all)? 2( |$)"
           AND (DEFINED clicked OR NOT "${ARGN}" STREQUAL "CLICKED"))
      set(ended ${frame})
    endif()
  endforeach()
  foreach(name looped clicked ended)
    if(DEFINED ${name})
      set(${name} ${${name}} PARENT_SCOPE)
    else()
      unset(${name} PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# A fresh copy of the data whose training mission is complete 3.5 s after
# it starts (at about frame 136 of a script that engages it), without a
# target destroyed.
function(complete_at_once work)
  file(REMOVE_RECURSE ${work})
  copy_sample_data(${work} PLAYER)
  set(mission ${work}/data/public/mission)
  file(READ ${mission}/training_finish.txt finish)
  string(REPLACE "@fixed_target\t\t4" "@fixed_target\t\t0" finish "${finish}")
  file(WRITE ${mission}/training_finish.txt "${finish}")
endfunction()

# "MISSION COMPLETE!!" as the player asks "MISSION ABORT?" and answers
# "no": Escape just before the completion (whose box then takes the place
# of the abort's) or just after it (the box stands, Escape asks for another
# one), and the click meant for "no" falls where "CONTINUE" stands. That
# click answers nothing: the box stays and the mission stands still under
# it, until RETURN, clicked a second later, ends it, recorded complete and
# with its best time, as the player was shown.
foreach(escape 130 140)
  set(CASE "Escape at frame ${escape}")
  set(work ${WORK}/stray_${escape})
  complete_at_once(${work})
  math(EXPR up "${escape} + 1")
  file(WRITE ${work}/script.txt "${engage_training}${escape} key KESCAPE down\n${up} key KESCAPE up\n"
                                "140 ${no}\n142 mouse button 0 down\n143 mouse button 0 up\n"
                                "170 mouse move -168 0\n172 mouse button 0 down\n173 mouse button 0 up\n")
  run_headless(${work} script.txt 190 OZ_TRACE=trace.txt)
  # The frame of a trace line: one more than the presents before it.
  file(STRINGS ${work}/trace.txt lines)
  set(frame 1)
  unset(flown)
  unset(ended)
  foreach(line IN LISTS lines)
    if(line MATCHES "^present")
      math(EXPR frame "${frame} + 1")
    elseif(line MATCHES "^gauge " AND frame GREATER 142 AND frame LESS 172 AND NOT DEFINED flown)
      set(flown ${frame})
    elseif(line MATCHES "^loading_start  PLEASE WAIT" AND NOT DEFINED ended)
      set(ended ${frame})
    endif()
  endforeach()
  if(DEFINED flown)
    fail("the click meant for \"no\" at frame 142 answered the completion's box: the flight went on "
         "(the HUD drawn at frame ${flown}; trace in ${work}/trace.txt)")
  endif()
  if(NOT DEFINED ended OR ended LESS 172)
    fail("RETURN at frame 172 did not end the mission (its end at frame ${ended})")
  endif()
  file(READ ${work}/result.txt record)
  file(READ ${work}/select.txt select)
  if(NOT record MATCHES "status: @finish\n" OR NOT select MATCHES "engage_time:\tTRAINING_[^\t]*\t[1-9][0-9]* ")
    fail("the mission shown complete is not kept so:\n${record}\n${select}")
  endif()
endforeach()
unset(CASE)

# The jet lost after CONTINUE in "MISSION COMPLETE!!" (W held from frame
# 165 dives it into the ground by frame 320, which fails the mission at
# about frame 640; W, which moves the arrow too, is let go before): the
# failure's own box, "MISSION FAILED", whose second button, RETRY, starts
# the mission again. The attempt shown complete is set down as complete,
# with the best time of its completion (3.5 s in), not of the loss many
# seconds later; the close that comes with RETRY's set-up then ends the
# new attempt, whose record ends on "@quit".
set(CASE "the jet lost after CONTINUE")
set(work ${WORK}/lost_after_continue)
complete_at_once(${work})
file(WRITE ${work}/script.txt "${engage_training}156 ${no}\n158 mouse button 0 down\n159 mouse button 0 up\n"
                              "165 key KW down\n400 key KW up\n668 ${no}\n670 mouse button 0 down\n671 mouse button 0 up\n671 close\n")
run_headless(${work} script.txt 700 OZ_TRACE=trace.txt)
file(STRINGS ${work}/trace.txt lines)
set(frame 1)
unset(retried)
foreach(line IN LISTS lines)
  if(line MATCHES "^present")
    math(EXPR frame "${frame} + 1")
  elseif(line MATCHES "^loading_start  MISSION STARTING" AND frame GREATER 650)
    set(retried ${frame})
    break()
  endif()
endforeach()
if(NOT DEFINED retried)
  fail("the second button of the box after the jet's loss did not start the mission again: no RETRY there "
       "(trace in ${work}/trace.txt)")
endif()
file(READ ${work}/result.txt record)
file(READ ${work}/select.txt select)
if(NOT record MATCHES "status: @quit\n" OR NOT select MATCHES "engage_time:\tTRAINING_[^\t]*\t3[5-9][0-9][0-9] ")
  fail("the attempt shown complete is not kept so, with the time of its completion, or RETRY's attempt "
       "not recorded as closed:\n${record}\n${select}")
endif()
unset(CASE)

# A dialog that closes over a firing gun ends the gun's sound. The recorded
# training pilot's first dive holds the gun from frame 214; in this copy
# the mission is complete 200 frames after it starts, without a target
# destroyed, so that "MISSION COMPLETE!!" comes while the gun fires. The
# gun is let go while the dialog stands and CONTINUE closes it: the release
# never reaches the gun, and the loop the gun's press started ("@fire-open"
# on channel 2) must end as the dialog closes, not when the jet meets the
# ground a few seconds later.
set(work ${WORK}/gun)
complete_at_once(${work})
use_recorded_key_steps(${work} 8192 2048)
set(mission ${work}/data/public/mission)
file(READ ${mission}/finish_count.txt count)
string(REPLACE "repeat: 112" "repeat: 200" count "${count}")
file(WRITE ${mission}/finish_count.txt "${count}")
pilot_before(dive training 240)
file(WRITE ${work}/script.txt "${engage_training}${dive}235 key KSPACE up\n"
                              "240 ${no}\n242 mouse button 0 down\n243 mouse button 0 up\n")
run_headless(${work} script.txt 300 OZ_TRACE=trace.txt)
gun_frames(${work} CLICKED)
if(NOT DEFINED looped OR NOT DEFINED clicked)
  fail("the gun's loop (frame ${looped}) and then the dialog's click (frame ${clicked}) are not in the trace")
endif()
if(NOT DEFINED ended OR ended GREATER clicked)
  fail("the gun's loop from frame ${looped} played on after the dialog closed at frame ${clicked} "
       "(its channel stopped at frame ${ended}; trace in ${work}/trace.txt)")
endif()

# The loop ends with the trigger too where the release fires no round to
# sound the fire's tail: Space tapped for one frame (let go while the fire's
# first burst still sounds) with no target within the guns' reach.
set(work ${WORK}/tap)
file(REMOVE_RECURSE ${work})
copy_sample_data(${work} PLAYER)
file(WRITE ${work}/script.txt "${engage_training}214 key KSPACE down\n215 key KSPACE up\n")
run_headless(${work} script.txt 300 OZ_TRACE=trace.txt)
gun_frames(${work})
if(NOT DEFINED looped)
  fail("the tapped gun's loop is not in the trace (${work}/trace.txt)")
endif()
math(EXPR latest "${looped} + 2")
if(NOT DEFINED ended OR ended GREATER latest)
  fail("the gun tapped at frame ${looped} played on after it was let go "
       "(its channel stopped at frame ${ended}; trace in ${work}/trace.txt)")
endif()
