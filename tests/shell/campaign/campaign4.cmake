# VALLEY_RUN: the timed run up the valley of the ridge terrain, 26 km from
# its south end to the gate at its north end within 100 seconds, past missile
# sites, gun emplacements and a fighter, under the 500 m ceiling of the
# enemy's radar.
set(MISSION 4)
set(LABEL VALLEY_RUN)

# The winning pilot (pilots/valley_run.txt, a recorded flight) keeps the
# throttle where it is, comes down to about 100 m over the valley's floor
# in the first 15 seconds and flies on over its lowest ground, 700 m and
# more wide of the two guns, low enough that they cannot aim at it; the
# missile sites' missiles miss the low jet, and it passes the gate after
# about 89 seconds. A pilot who flies straight on at the start height is
# shot down by the guns.
file(READ ${CMAKE_CURRENT_LIST_DIR}/../pilots/valley_run.txt WIN)
set(WIN_RECORDED 8192 2048)
set(WIN_FRAMES 2950)

# The losing pilot pushes the nose down into the valley's floor; the run
# fails once the wreck has burnt out.
set(LOSE "40 key KW down\n")
set(LOSE_FRAMES 800)

# The first seconds: the valley ahead under the haze, the sun, the jet and
# the HUD with the mission time.
set(SHOT_FRAME 150)
