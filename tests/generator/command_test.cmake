# Runs wyr-gen on a bad description: it must exit 1, write no output, and
# report file:line:column: message.  WORK is a directory of this test's own,
# made afresh and removed.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${WYR_GEN} ${DESCRIPTION} --header ${WORK}/never.h
                RESULT_VARIABLE result ERROR_VARIABLE error)
file(GLOB left RELATIVE ${WORK} ${WORK}/*)
file(REMOVE_RECURSE ${WORK})
if(NOT result EQUAL 1)
  message(FATAL_ERROR "wyr-gen exited with ${result}, expected 1")
endif()
if(NOT error STREQUAL "${DESCRIPTION}:11:3: unknown type 'gadget'\n")
  message(FATAL_ERROR "unexpected report: ${error}")
endif()
if(left)
  message(FATAL_ERROR "wyr-gen wrote ${left} for a rejected description")
endif()
