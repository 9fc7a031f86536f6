# alloc_count: which library functions allocate, counted by the executable's
# own malloc and free.  The sanitizers replace the allocator themselves, so
# the executable is built only without them.
if(NOT WYR_SANITIZE AND TARGET wyr::xfixes AND TARGET wyr::xv AND TARGET wyr::sync)
  add_executable(alloc_count_test ${CMAKE_CURRENT_LIST_DIR}/alloc_count_test.cpp)
  target_link_libraries(alloc_count_test PRIVATE wyr::xfixes wyr::xv wyr::sync GTest::gtest
                                                 GTest::gtest_main)
  # Export the allocator and the core sends from the executable, so that they
  # take the place of glibc's and the core's in the libraries it loads.
  set_target_properties(alloc_count_test PROPERTIES ENABLE_EXPORTS ON)
  gtest_discover_tests(alloc_count_test TEST_PREFIX "alloc_count.")
endif()
