# Runs wyr-gen on a bad description: it must exit 1, write no output, and
# report file:line:column: message.
execute_process(COMMAND ${WYR_GEN} ${DESCRIPTION} --header ${CMAKE_CURRENT_BINARY_DIR}/never.h
                RESULT_VARIABLE result ERROR_VARIABLE error)
if(NOT result EQUAL 1)
  message(FATAL_ERROR "wyr-gen exited with ${result}, expected 1")
endif()
if(NOT error STREQUAL "${DESCRIPTION}:11:3: unknown type 'gadget'\n")
  message(FATAL_ERROR "unexpected report: ${error}")
endif()
if(EXISTS ${CMAKE_CURRENT_BINARY_DIR}/never.h)
  message(FATAL_ERROR "wyr-gen wrote a header for a rejected description")
endif()
