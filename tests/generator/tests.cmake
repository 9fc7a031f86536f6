# The generator's own tests: descriptions it must reject, with the place and
# the reason, and the command line's report of one.
add_executable(generator_test ${CMAKE_CURRENT_LIST_DIR}/rejected_test.cpp)
target_link_libraries(generator_test PRIVATE wyr-gen-core GTest::gtest_main)
gtest_discover_tests(generator_test TEST_PREFIX "generator.")

add_test(NAME generator.command_reports_file_line_column
         COMMAND ${CMAKE_COMMAND} -DWYR_GEN=$<TARGET_FILE:wyr-gen>
                 -DDESCRIPTION=${CMAKE_CURRENT_LIST_DIR}/unknown_type.toml
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/command_reports_file_line_column
                 -DHEADER=never.h
                 "-DREPORT=${CMAKE_CURRENT_LIST_DIR}/unknown_type.toml:11:3: unknown type 'gadget'"
                 -P ${CMAKE_CURRENT_LIST_DIR}/command_test.cmake)
add_test(NAME generator.command_header_is_a_directory
         COMMAND ${CMAKE_COMMAND} -DWYR_GEN=$<TARGET_FILE:wyr-gen>
                 -DDESCRIPTION=${CMAKE_CURRENT_LIST_DIR}/walks/toy.toml
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/header_is_a_directory
                 -DHEADER=out.h -DLEFT=out.h
                 "-DREPORT=wyr-gen: cannot write {WORK}/out.h: it is a directory"
                 -P ${CMAKE_CURRENT_LIST_DIR}/command_test.cmake)

# A description that no library has, built and run: the part after a list of
# variable-size records in a reply, found by a walk bounded by the reply's end.
set(wyr_walks_dir ${CMAKE_CURRENT_BINARY_DIR}/walks)
add_custom_command(
  OUTPUT ${wyr_walks_dir}/wyr/toy.h ${wyr_walks_dir}/toy.cpp
  COMMAND wyr-gen ${CMAKE_CURRENT_LIST_DIR}/walks/toy.toml --header ${wyr_walks_dir}/wyr/toy.h
          --source ${wyr_walks_dir}/toy.cpp
  DEPENDS wyr-gen ${CMAKE_CURRENT_LIST_DIR}/walks/toy.toml
  VERBATIM)
add_executable(generator_walk_test ${CMAKE_CURRENT_LIST_DIR}/walks/walk_test.cpp
                                   ${wyr_walks_dir}/toy.cpp)
target_include_directories(generator_walk_test PRIVATE ${wyr_walks_dir} ${PROJECT_SOURCE_DIR}/include
                                                       ${PROJECT_SOURCE_DIR}/src/common)
target_link_libraries(generator_walk_test PRIVATE wyr-core GTest::gtest_main)
gtest_discover_tests(generator_walk_test TEST_PREFIX "generator.")

# Golden output: the toy descriptions of golden/, together every family,
# regenerated and compared with their committed header, source, fuzz target
# and manifest.
add_test(NAME generator.golden_output
         COMMAND ${CMAKE_COMMAND} -DWYR_GEN=$<TARGET_FILE:wyr-gen>
                 -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/golden-scratch
                 -P ${CMAKE_CURRENT_LIST_DIR}/golden/check_golden.cmake)
