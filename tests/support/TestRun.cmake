# The run folder of the tests (QX_TEST_RUN): made before the first test,
# removed after the last one when the tests left nothing in it.
#   cmake -DRUN=<folder> -DSTEP=start|end -P TestRun.cmake
# What is left is kept and listed: the folders of tests that failed (or all
# of them with QX_KEEP_TEST_FOLDERS), or files a test left behind. The start
# keeps what an earlier run left: another ctest may be running on the same
# build (a test's own folder is made afresh when the test starts, and
# scripts/test empties the run folder before its run).
if(STEP STREQUAL "start")
  file(MAKE_DIRECTORY "${RUN}")
  return()
endif()
if(NOT IS_DIRECTORY "${RUN}")
  return()
endif()
# The sound server's client library makes its runtime folder (pulse-*) in
# TMPDIR when it finds no other: litter of the library, not of a test.
file(GLOB litter LIST_DIRECTORIES true "${RUN}/pulse-*")
if(litter)
  file(REMOVE_RECURSE ${litter})
endif()
file(GLOB left LIST_DIRECTORIES true RELATIVE "${RUN}" "${RUN}/*" "${RUN}/.*")
list(REMOVE_ITEM left "." "..")
if(NOT left)
  file(REMOVE_RECURSE "${RUN}")
  return()
endif()
list(JOIN left "\n  " names)
message(STATUS "Kept in the tests' run folder ${RUN} (failed tests, QX_KEEP_TEST_FOLDERS, or files a test left):\n  ${names}")
