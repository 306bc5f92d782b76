# The mission tool puts what a make script wrote in place of a mission's
# folder whole or not at all: on success the folder holds the new files
# (and its subfolders), and when the folder cannot take the new files the
# old one stays file for file, with nothing left beside it.
#   -DTOOL=<oz_make_mission> -DWORK=<a scratch folder>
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

# The files of the folder, each with its text, as one list.
function(snapshot folder out)
  file(GLOB_RECURSE files RELATIVE ${folder} LIST_DIRECTORIES true ${folder}/*)
  list(SORT files)
  set(all "")
  foreach(name IN LISTS files)
    if(IS_DIRECTORY ${folder}/${name})
      list(APPEND all "${name}/")
    else()
      file(READ ${folder}/${name} text)
      list(APPEND all "${name}=${text}")
    endif()
  endforeach()
  set(${out} "${all}" PARENT_SCOPE)
endfunction()

macro(run base)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${TOOL} ${base}/data
                          "mission\\m_make.txt" "mission\\m"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
endmacro()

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
file(REMOVE_RECURSE ${WORK})
