# INTERCEPT: an air fight against two interceptors over the island.
set(MISSION 1)
set(LABEL INTERCEPT)
# The winner (pilots/intercept.txt, a recorded flight) turns with the two
# interceptors: it points its nose ahead of the nearer one, holds the gun
# while it lies within 1.4 km and a few degrees of the nose, and launches
# an air-to-air missile once it sits behind it, locked within 2 km; when a
# missile comes at it within 3.5 km it turns hard across the missile's
# path. Both fall to its missiles from behind, the first after about 85
# seconds, and the mission is complete after about three minutes.
file(READ ${CMAKE_CURRENT_LIST_DIR}/../pilots/intercept.txt WIN)
set(WIN_RECORDED 12288 3072)
set(WIN_FRAMES 6100)
set(WIN_LOG "BANDIT_[12]\\)が破壊されました.*BANDIT_[12]\\)が破壊されました.*trg起動\\(FINISH\\)")
# The loser pushes the nose down and flies into the island; the mission
# fails once the wreck has burnt out.
set(LOSE "40 key KW down\n")
set(LOSE_FRAMES 800)
set(LOSE_LOG "aviate\\(PLAYER\\)が破壊されました.*trg起動\\(FAIL\\)")
# In ROOKIE and in ACE alike the interceptors bring down a pilot who flies
# straight on with the gun held, within the time the winner takes (in
# ROOKIE their missiles first reach it after some 90 seconds).
set(ROOKIE_STRAIGHT_LOG "target\\(PLAYER\\)が破壊されました.*trg起動\\(FAIL\\)")
set(ACE_STRAIGHT_LOG "${ROOKIE_STRAIGHT_LOG}")
# Both are shot down and failed before frame 3300 of the winner's 6100.
set(STRAIGHT_FRAMES 3700)
# Three seconds in: the island's hills under the haze, the low sun, the
# clouds, the HUD with the two interceptors' markers ahead.
set(SHOT_FRAME 100)
