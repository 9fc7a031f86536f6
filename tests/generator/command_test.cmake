# Runs wyr-gen with --header WORK/<HEADER> where it must fail: it must exit 1
# with exactly the REPORT given ({WORK} in it stands for WORK), write no
# output, and leave nothing in WORK but LEFT (a directory made there first
# and named by --header, or nothing).  WORK is a directory of this test's
# own, made afresh and removed.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(LEFT)
  file(MAKE_DIRECTORY ${WORK}/${LEFT})
endif()
execute_process(COMMAND ${WYR_GEN} ${DESCRIPTION} --header ${WORK}/${HEADER}
                RESULT_VARIABLE result ERROR_VARIABLE error)
file(GLOB left RELATIVE ${WORK} ${WORK}/*)
file(REMOVE_RECURSE ${WORK})
string(REPLACE "{WORK}" "${WORK}" REPORT "${REPORT}")
if(NOT result EQUAL 1)
  message(FATAL_ERROR "wyr-gen exited with ${result}, expected 1")
endif()
if(NOT error STREQUAL "${REPORT}\n")
  message(FATAL_ERROR "unexpected report: ${error}")
endif()
if(NOT "${left}" STREQUAL "${LEFT}")
  message(FATAL_ERROR "wyr-gen left behind: ${left}")
endif()
