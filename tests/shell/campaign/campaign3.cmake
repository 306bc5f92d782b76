# MESA_BASE: an air base on the flat ground among the mesas, its two hangars
# and its radar guarded by three missile sites and a patrolling fighter,
# with a second fighter scrambled from the runway after the first loss.
set(MISSION 3)
set(LABEL MESA_BASE)

# Taps of a key: <count> presses of <length> frames, one every <period>
# frames from <first> on, appended to the script in <out>.
function(taps out first period length count key)
  set(text "${${out}}")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    math(EXPR down "${first} + ${i} * ${period}")
    math(EXPR up "${down} + ${length}")
    string(APPEND text "${down} key ${key} down\n${up} key ${key} up\n")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The winning pilot holds F7 for 52 frames (about a second and a
# half: 53 steps, one more as it is pressed), which takes the throttle
# back to two fifths of the bar, so that
# the jet stays 120 to 360 m over the desert floor at about 200 m/s, and flies
# straight up the low ground east of the southern mesa, where the radar
# and the two hangars stand in a line. From 3 km short of the radar an
# air-to-ground missile is launched every 1.25 s at the target ahead (when
# the last is still on its way the press only sounds), and the gun is held
# down over the targets. The three fall one after the other and the base's
# missiles, fired at the low jet, miss it; the mission is complete about
# 3.5 s after the last has gone, some 62 seconds in.
set(WIN "40 key f7 down\n92 key f7 up\n")
taps(WIN 900 40 2 23 KRETURN)
string(APPEND WIN "1100 key KSPACE down\n1800 key KSPACE up\n")
set(WIN_FRAMES 2150)

# The losing pilot pushes the nose down for two seconds and flies into the
# desert floor; the mission fails once the wreck's smoke has burnt out.
set(LOSE "40 key KW down\n100 key KW up\n")
set(LOSE_FRAMES 700)

# The first seconds: the desert floor under its haze, the southern mesa on
# the left, the jet, the target markers ahead and the HUD.
set(SHOT_FRAME 100)
