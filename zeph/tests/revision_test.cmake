# The revision of the version text comes only from a work tree whose top
# level is the project's source folder:
#
#   cmake -DREVISION_SCRIPT=<revision.cmake> -DWORK=<scratch> -P revision_test.cmake
#
# A copy of the sources without .git inside another work tree (a tarball
# unpacked there) gets "unknown", also with git's variables for that tree in
# the environment (as in a git hook); the top of a work tree gets its commit.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/outer/unpacked)
file(WRITE ${WORK}/outer/README "outer\n")

function(git)
  execute_process(COMMAND git -c init.defaultBranch=main -c user.name=test -c user.email=test@example.org
                          ${ARGN}
                  WORKING_DIRECTORY ${WORK}/outer RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "git ${ARGN} failed: ${err}")
  endif()
endfunction()
git(init -q)
git(add README)
git(commit -q -m outer)

function(expect_revision source_dir pattern)
  execute_process(COMMAND ${CMAKE_COMMAND} -DOUT=${WORK}/revision.txt -DSOURCE_DIR=${source_dir}
                          -P ${REVISION_SCRIPT}
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  file(READ ${WORK}/revision.txt revision)
  if(NOT rc EQUAL 0 OR NOT revision MATCHES "${pattern}")
    message(FATAL_ERROR "${source_dir}: revision '${revision}' does not match '${pattern}' (${rc}) ${err}")
  endif()
endfunction()
expect_revision(${WORK}/outer/unpacked "^unknown$")
expect_revision(${WORK}/outer "^[0-9a-f]+$")
# Reached through a symbolic link, the top level is still the same folder.
file(CREATE_LINK ${WORK}/outer ${WORK}/link SYMBOLIC)
expect_revision(${WORK}/link "^[0-9a-f]+$")
# git's variables for the outer tree, left in the environment by a hook or a
# wrapper, do not make the copy a work tree of its own: with GIT_DIR alone
# git would take the folder it runs in for the top of the work tree.
set(ENV{GIT_DIR} ${WORK}/outer/.git)
expect_revision(${WORK}/outer/unpacked "^unknown$")
set(ENV{GIT_WORK_TREE} ${WORK}/outer/unpacked)
set(ENV{GIT_INDEX_FILE} ${WORK}/outer/.git/index)
expect_revision(${WORK}/outer/unpacked "^unknown$")
