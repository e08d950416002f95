# Runs make_sample_model on fortune folders that hold one file it cannot read
# and checks that it stops with status 1 and one line naming that file in
# full, and writes no OUTPUT:
#
#   cmake -DWRITER=<make_sample_model> -DWORK=<scratch folder>
#         -P make_sample_model_test.cmake
#
# A run that has not ended after a minute (one waiting on the FIFO) fails.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/words "the\nword\n")
set(failures 0)

foreach(kind dangling_link fifo)
  set(folder ${WORK}/${kind})
  file(MAKE_DIRECTORY ${folder})
  file(WRITE ${folder}/a "The word.\n%\nThe word.\n")
  if(kind STREQUAL "fifo")
    execute_process(COMMAND mkfifo ${folder}/b RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "cannot make the FIFO ${folder}/b")
    endif()
    set(reason "not a regular file")
  else()
    file(CREATE_LINK ${folder}/gone ${folder}/b SYMBOLIC)
    set(reason "No such file or directory")
  endif()
  execute_process(COMMAND ${WRITER} --words ${WORK}/words --text ${folder} ${WORK}/${kind}.album
                  TIMEOUT 60 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(problem "")
  if(NOT rc STREQUAL "1")
    set(problem "exit status ${rc}, not 1")
  elseif(NOT err STREQUAL "make_sample_model: cannot read ${folder}/b: ${reason}\n")
    set(problem "stderr is not the one line naming ${folder}/b")
  elseif(NOT out STREQUAL "")
    set(problem "stdout not empty")
  elseif(EXISTS ${WORK}/${kind}.album OR EXISTS ${WORK}/${kind}.album.partial)
    set(problem "an OUTPUT was written")
  endif()
  if(problem)
    message(SEND_ERROR "${kind}: ${problem}\n--- stdout:\n${out}--- stderr:\n${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
