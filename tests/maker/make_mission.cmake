# The mission tool puts what a make script wrote in place of a mission's
# folder whole or not at all: on success the folder holds the new files
# (and its subfolders), and when the folder cannot take the new files the
# old one stays file for file, with nothing left beside it. A run killed in
# the middle of its swap leaves the folder missing; the next run puts it in
# place first. A killed run's scratch folder is cleared by the next run for
# the same folder; a finished run leaves none. Two runs at once for one
# folder take their turns.
# The facility files a landform writes are written beside their shared
# folder first, never through a link planted there.
#   -DTOOL=<oz_make_mission> -DWORK=<a scratch folder> -DDATA=<the data folder>
include(${CMAKE_CURRENT_LIST_DIR}/../support/own_home.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../support/snapshot.cmake)
set(long_name "a_rather_longer_name_for_a_file.txt")

function(fail text)
  message(FATAL_ERROR "${text}\n--- stderr:\n${err}")
endfunction()

# A data set under <base>/data: the script making two shapes into
# mission\m, and an old mission\m with a stale file, an old copy of one
# of the new files and a subfolder.
function(make_data base)
  set(public ${base}/data/public/mission)
  file(WRITE ${public}/m_make.txt "@cage 4 0 0 0 10 mission\\m\\a.txt\n@cage 4 0 0 0 10 mission\\m\\${long_name}\n")
  file(WRITE ${public}/m/stale.txt "old\n")
  file(WRITE ${public}/m/a.txt "old copy\n")
  file(WRITE ${public}/m/sub/keep.txt "kept\n")
endfunction()

# Runs the tool on the data set, with a home of its own in WORK; further
# VAR=value settings go first. A stopped run leaves its scratch folder under
# ${WORK}/tmp.
# The time-outs here only stop a tool that hangs: they allow many times
# what a machine loaded by parallel tests and builds takes.
function(run_with base script)
  file(MAKE_DIRECTORY ${WORK}/tmp)
  own_home(${WORK} home)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 TMPDIR=${WORK}/tmp ${home} ${ARGN}
                          ${TOOL} ${base}/data "${script}" "mission\\m"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 1200)
  set(rc "${rc}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()
macro(run base)
  run_with(${base} "mission\\m_make.txt")
endmacro()

# The scratch folders in ${WORK}/tmp: <count> of them (the runs' lock files
# beside them stay).
function(expect_scratch count)
  file(GLOB all LIST_DIRECTORIES true ${WORK}/tmp/*)
  set(left "")
  foreach(entry IN LISTS all)
    if(IS_DIRECTORY ${entry})
      list(APPEND left ${entry})
    endif()
  endforeach()
  list(LENGTH left found)
  if(NOT found EQUAL count)
    fail("${found} scratch folders, not ${count}: ${left}")
  endif()
endfunction()

# The new files are in the folder, the old stale file is not, nothing lies
# beside it.
function(expect_new_folder folder)
  file(READ ${folder}/m/a.txt text)
  if(EXISTS ${folder}/m/stale.txt OR NOT EXISTS ${folder}/m/${long_name} OR EXISTS ${folder}/m/.whole
     OR NOT text MATCHES "^flag:\t@cage\n")
    snapshot(${folder}/m now)
    fail("the folder holds: ${now}")
  endif()
  file(GLOB beside ${folder}/.m*)
  if(beside)
    fail("left beside the folder: ${beside}")
  endif()
endfunction()

# 1. The new folder takes the old one's place: the stale file goes, the
#    subfolder stays.
file(REMOVE_RECURSE ${WORK})
make_data(${WORK}/fine)
run(${WORK}/fine)
if(NOT rc EQUAL 0)
  fail("exit ${rc}")
endif()
set(folder ${WORK}/fine/data/public/mission)
if(EXISTS ${folder}/m/stale.txt OR NOT EXISTS ${folder}/m/sub/keep.txt OR NOT EXISTS ${folder}/m/a.txt)
  snapshot(${folder}/m now)
  fail("the folder holds: ${now}")
endif()
file(READ ${folder}/m/a.txt text)
if(NOT text MATCHES "^flag:\t@cage\n" OR NOT EXISTS ${folder}/m/${long_name})
  fail("a.txt was not replaced:\n${text}")
endif()
file(GLOB beside ${folder}/.m*)
if(beside)
  fail("left beside the folder: ${beside}")
endif()
expect_scratch(0)

# 2. A folder that cannot take the new files: it lies so deep that the
#    full name of the longer new file is longer than the system takes,
#    while the old files' names still fit. Nothing changes.
set(base ${WORK}/deep)
set(tail "/data/public/mission/m/${long_name}")
string(LENGTH "${base}${tail}" length)
while(length LESS 4096)
  math(EXPR room "4097 - ${length}")
  if(room GREATER 200)
    set(room 200)
  endif()
  string(REPEAT "d" ${room} part)
  string(APPEND base "/${part}")
  string(LENGTH "${base}${tail}" length)
endwhile()
make_data(${base})
set(folder ${base}/data/public/mission)
snapshot(${folder}/m before)
run(${base})
if(rc EQUAL 0)
  fail("the tool answered 0 though it could not write the new files")
endif()
snapshot(${folder}/m after)
if(NOT before STREQUAL after)
  fail("the old folder changed:\nbefore: ${before}\nafter: ${after}")
endif()
if(NOT err MATCHES "was left as it was")
  fail("the failure was not told")
endif()
file(GLOB beside ${folder}/.m*)
if(beside)
  fail("left beside the folder: ${beside}")
endif()

# 3. Killed once the old folder was moved aside: the folder is missing. The
#    next run puts the old one back, then does its work: the new files
#    arrive and the old subfolder stays.
make_data(${WORK}/aside)
set(folder ${WORK}/aside/data/public/mission)
run_with(${WORK}/aside "mission\\m_make.txt" OZ_MAKE_MISSION_STOP=aside)
if(NOT rc EQUAL 3 OR EXISTS ${folder}/m OR NOT IS_DIRECTORY ${folder}/.m.old)
  fail("not stopped between the renames (exit ${rc})")
endif()
expect_scratch(1)
run(${WORK}/aside)
if(NOT rc EQUAL 0)
  fail("exit ${rc} after the killed swap")
endif()
if(NOT err MATCHES "cleared [^\n]*/oz_make_mission_[0-9a-f]+, which a killed run left")
  fail("the killed run's scratch folder was not cleared")
endif()
expect_scratch(0)
if(NOT err MATCHES "found [^\n]*/\\.m\\.old beside the missing folder [^\n]*/m; put it back")
  fail("the mend was not told")
endif()
expect_new_folder(${folder})
if(NOT EXISTS ${folder}/m/sub/keep.txt)
  fail("the old subfolder was lost")
endif()

# 4. A first run, with no folder yet, killed once its new folder was whole:
#    the next run finishes the swap before anything else, so even one whose
#    script does not open leaves the folder in place.
make_data(${WORK}/first)
set(folder ${WORK}/first/data/public/mission)
file(REMOVE_RECURSE ${folder}/m)
run_with(${WORK}/first "mission\\m_make.txt" OZ_MAKE_MISSION_STOP=written)
if(NOT rc EQUAL 3 OR EXISTS ${folder}/m OR NOT EXISTS ${folder}/.m.new/.whole)
  fail("not stopped before the swap (exit ${rc})")
endif()
expect_scratch(1)
run_with(${WORK}/first "mission\\none.txt")
if(rc EQUAL 0 OR NOT err MATCHES "none.txt does not open")
  fail("exit ${rc} with a script that does not open")
endif()
expect_scratch(0)
if(NOT err MATCHES "found [^\n]*/\\.m\\.new beside the missing folder [^\n]*/m; finished the swap")
  fail("the mend was not told")
endif()
expect_new_folder(${folder})

own_home(${WORK} home)
# 5. Two runs at once for one folder: the second waits for the first, which
#    is held once its scratch folder is ready, instead of clearing it; the
#    first goes on once the second says it waits. Both succeed, the folder
#    is whole and no scratch folder is left.
make_data(${WORK}/twice)
set(folder ${WORK}/twice/data/public/mission)
file(WRITE ${WORK}/twice.sh [=[
tool=$1 data=$2 go=$3
OZ_MAKE_MISSION_HOLD=$go "$tool" "$data" 'mission\m_make.txt' 'mission\m' >/dev/null 2>"$go.first" &
first=$!
i=0
while [ ! -e "$go.held" ] && [ $i -lt 6000 ]; do sleep 0.1; i=$((i + 1)); done
"$tool" "$data" 'mission\m_make.txt' 'mission\m' >/dev/null 2>"$go.second" &
second=$!
i=0
while ! grep -q "waiting for the run" "$go.second" && [ $i -lt 6000 ]; do sleep 0.1; i=$((i + 1)); done
: >"$go"
wait $first
a=$?
wait $second
echo "$a $?"
]=])
execute_process(COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 TMPDIR=${WORK}/tmp ${home}
                        sh ${WORK}/twice.sh ${TOOL} ${WORK}/twice/data ${WORK}/go
                OUTPUT_VARIABLE codes OUTPUT_STRIP_TRAILING_WHITESPACE TIMEOUT 2400)
file(READ ${WORK}/go.first first)
file(READ ${WORK}/go.second second)
set(err "--- the first run:\n${first}--- the second run:\n${second}")
if(NOT codes STREQUAL "0 0")
  fail("exits ${codes}")
endif()
if(NOT second MATCHES "waiting for the run that holds [^\n]*/oz_make_mission_[0-9a-f]+\\.lock")
  fail("the second run did not wait for the first")
endif()
if(first MATCHES "cleared" OR second MATCHES "cleared")
  fail("a run cleared a scratch folder")
endif()
expect_new_folder(${folder})
if(NOT EXISTS ${folder}/m/sub/keep.txt)
  fail("the old subfolder was lost")
endif()
expect_scratch(0)

# 6. The sample CAMPAIGN2, whose land shares facility files with others:
#    links planted where each of them is written first lead to a file
#    outside the data; it stays as it was, and each facility file lands as
#    a plain file.
file(COPY ${DATA}/public DESTINATION ${WORK}/c2/data)
set(shared ${WORK}/c2/data/public/mission/facility)
file(WRITE ${WORK}/outside/victim.txt "the player's own file\n")
file(GLOB facilities RELATIVE ${shared} ${shared}/*)
if(NOT facilities)
  fail("the sample data has no facility files")
endif()
foreach(name IN LISTS facilities)
  file(CREATE_LINK ${WORK}/outside/victim.txt ${shared}/.${name}.new SYMBOLIC)
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 TMPDIR=${WORK}/tmp ${home}
                        ${TOOL} ${WORK}/c2/data "mission\\campaign2_make.txt" "mission\\campaign2"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 1200)
if(NOT rc EQUAL 0)
  fail("exit ${rc} on the sample CAMPAIGN2")
endif()
file(READ ${WORK}/outside/victim.txt text)
if(NOT text STREQUAL "the player's own file\n")
  fail("a facility file was written through a link:\n${text}")
endif()
foreach(name IN LISTS facilities)
  if(IS_SYMLINK ${shared}/${name} OR EXISTS ${shared}/.${name}.new OR IS_SYMLINK ${shared}/.${name}.new)
    fail("${name} did not land as a plain file")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
