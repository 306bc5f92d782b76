# INTERCEPT: an air fight against two interceptors over the island.
set(MISSION 1)
set(LABEL INTERCEPT)
# The winner flies on toward the two interceptors, launches an air-to-air
# missile once the nearer is locked, then holds the gun through the
# head-on pass: the gun takes both before they are close enough to shoot
# back, and the mission is complete.
string(CONCAT WIN "440 key KRETURN down\n442 key KRETURN up\n"
                  "460 key KSPACE down\n760 key KSPACE up\n")
set(WIN_FRAMES 700)
set(WIN_LOG "target\\(BANDIT_[12]\\)が破壊されました.*target\\(BANDIT_[12]\\)が破壊されました.*trg起動\\(FINISH\\)")
# The loser flies on without firing: the interceptors shoot it down as
# they pass, and the mission fails once the wreck has burnt out.
set(LOSE "")
set(LOSE_FRAMES 1000)
set(LOSE_LOG "target\\(PLAYER\\)が破壊されました.*trg起動\\(FAIL\\)")
# Three seconds in: the island's hills under the haze, the low sun, the
# clouds, the HUD with the two interceptors' markers ahead.
set(SHOT_FRAME 100)
