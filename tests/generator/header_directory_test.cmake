# Runs wyr-gen on a good description with --header naming a directory: it
# must exit 1 with a report that names the path, and leave nothing beside
# the directory (no .tmp file).  WORK is a directory of this test's own,
# made afresh and removed.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/out.h)
execute_process(COMMAND ${WYR_GEN} ${DESCRIPTION} --header ${WORK}/out.h
                RESULT_VARIABLE result ERROR_VARIABLE error)
file(GLOB left RELATIVE ${WORK} ${WORK}/*)
file(REMOVE_RECURSE ${WORK})
if(NOT result EQUAL 1)
  message(FATAL_ERROR "wyr-gen exited with ${result}, expected 1")
endif()
if(NOT error STREQUAL "wyr-gen: cannot write ${WORK}/out.h: it is a directory\n")
  message(FATAL_ERROR "unexpected report: ${error}")
endif()
if(NOT left STREQUAL "out.h")
  message(FATAL_ERROR "wyr-gen left behind: ${left}")
endif()
