# Golden output: regenerates each toy description of this directory and
# compares the header, source, fuzz target and manifest with the files
# committed beside it (<toy>.h, <toy>.cpp, <toy>_fuzz.cpp, <toy>.manifest).
#
#   cmake -DWYR_GEN=<wyr-gen> -DSCRATCH=<dir> -P check_golden.cmake
#         fails with the differences and the command that refreshes the files;
#   cmake -DWYR_GEN=<wyr-gen> -DSCRATCH=<dir> -DREFRESH=ON -P check_golden.cmake
#         writes the files anew, for review in the commit that changes them.
#
# SCRATCH is a directory of the test's own; it is removed afterwards.
cmake_minimum_required(VERSION 3.25)
set(golden ${CMAKE_CURRENT_LIST_DIR})
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
file(GLOB toys "${golden}/*.toml")
if(NOT toys)
  message(FATAL_ERROR "no toy descriptions in ${golden}")
endif()
set(differ)
foreach(toy IN LISTS toys)
  get_filename_component(name "${toy}" NAME_WE)
  execute_process(
    COMMAND "${WYR_GEN}" "${toy}" --header "${SCRATCH}/${name}.h" --source "${SCRATCH}/${name}.cpp"
            --fuzz "${SCRATCH}/${name}_fuzz.cpp" --manifest "${SCRATCH}/${name}.manifest"
    RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    file(REMOVE_RECURSE "${SCRATCH}")
    message(FATAL_ERROR "wyr-gen rejected ${toy}:\n${error}")
  endif()
  foreach(output IN ITEMS ${name}.h ${name}.cpp ${name}_fuzz.cpp ${name}.manifest)
    if(REFRESH)
      file(COPY_FILE "${SCRATCH}/${output}" "${golden}/${output}")
      continue()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${golden}/${output}"
                            "${SCRATCH}/${output}"
                    RESULT_VARIABLE same)
    if(NOT same EQUAL 0)
      list(APPEND differ ${output})
      execute_process(COMMAND diff -u "${golden}/${output}" "${SCRATCH}/${output}"
                      OUTPUT_VARIABLE difference ERROR_VARIABLE difference)
      message(NOTICE "${output} differs from what wyr-gen writes now:\n${difference}")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
if(differ)
  list(JOIN differ ", " differ)
  message(FATAL_ERROR "golden output out of date: ${differ}.  If the change is meant, refresh "
                      "the files and commit them:\n  cmake -DWYR_GEN=\"${WYR_GEN}\" "
                      "-DSCRATCH=\"${SCRATCH}\" -DREFRESH=ON -P \"${CMAKE_CURRENT_LIST_FILE}\"")
endif()
