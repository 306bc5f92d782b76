# STRIKE: a ground attack on the works in the valley.
set(MISSION 2)
set(LABEL STRIKE)
# The winner dives down the valley toward the row of depots, launches an
# air-to-ground missile once one is locked (the first press is still out of
# range, the second finds the station free again), levels off low, holds
# the gun along the row and climbs out; the three depots go and the mission
# is complete before the patrol comes.
string(CONCAT WIN "40 key KW down\n64 key KW up\n"
                  "420 key KRETURN down\n422 key KRETURN up\n"
                  "500 key KS down\n514 key KS up\n"
                  "520 key KRETURN down\n522 key KRETURN up\n"
                  "600 key KSPACE down\n830 key KSPACE up\n"
                  "830 key KS down\n860 key KS up\n")
set(WIN_FRAMES 820)
# The loser holds the nose down into the valley floor; the mission fails
# once the wreck has burnt out.
set(LOSE "40 key KW down\n")
set(LOSE_FRAMES 650)
# Four seconds in: the valley and its hills, the sky and the HUD with the
# depots' markers ahead.
set(SHOT_FRAME 150)
