# The generator's own tests: descriptions it must reject, with the place and
# the reason, and the command line's report of one.
add_executable(generator_test ${CMAKE_CURRENT_LIST_DIR}/rejected_test.cpp)
target_link_libraries(generator_test PRIVATE wyr-gen-core GTest::gtest_main)
gtest_discover_tests(generator_test TEST_PREFIX "generator.")

add_test(NAME generator.command_reports_file_line_column
         COMMAND ${CMAKE_COMMAND} -DWYR_GEN=$<TARGET_FILE:wyr-gen>
                 -DDESCRIPTION=${CMAKE_CURRENT_LIST_DIR}/unknown_type.toml
                 -P ${CMAKE_CURRENT_LIST_DIR}/command_test.cmake)
