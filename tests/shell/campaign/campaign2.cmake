# STRIKE: a ground attack on the works in the valley.
set(MISSION 2)
set(LABEL STRIKE)
# The winner (pilots/strike.txt, a recorded flight) comes up the valley
# some 800 m over its floor, dives on the first depot, launches its
# air-to-ground missiles at the two it has locked and holds the gun while
# a depot lies in the sight, pulls out over the works, turns round north
# of them and comes back down on the third from the north. The mission is
# complete after about 72 seconds.
file(READ ${CMAKE_CURRENT_LIST_DIR}/../pilots/strike.txt WIN)
set(WIN_RECORDED 8192 2048)
set(WIN_FRAMES 2420)
# The loser holds the nose down into the valley floor; the mission fails
# once the wreck has burnt out.
set(LOSE "40 key KW down\n")
set(LOSE_FRAMES 650)
# Four seconds in: the valley and its hills, the sky and the HUD with the
# depots' markers ahead.
set(SHOT_FRAME 150)
