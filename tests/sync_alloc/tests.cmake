# SYNC value-list packing when malloc fails.  The executable brings its own
# malloc and free, which forward to glibc's allocator unless the test asks the
# next allocation to fail; the sanitizers replace the allocator themselves,
# so the executable is built only without them.
if(NOT WYR_SANITIZE)
  add_executable(sync_alloc_test ${CMAKE_CURRENT_LIST_DIR}/alloc_failure_test.cpp)
  target_link_libraries(sync_alloc_test PRIVATE wyr::sync wyr-test-support)
  # Export malloc and free from the executable, so that they take the place
  # of glibc's in the libraries it loads.
  set_target_properties(sync_alloc_test PROPERTIES ENABLE_EXPORTS ON)
  gtest_discover_tests(sync_alloc_test TEST_PREFIX "sync_alloc.")
endif()

# The same for MIT-SCREEN-SAVER SetAttributes, whose value list follows the
# same scheme and fails the same way; an executable of its own, so that each
# links the one library it tests.
if(NOT WYR_SANITIZE)
  add_executable(screensaver_alloc_test ${CMAKE_CURRENT_LIST_DIR}/screensaver_alloc_test.cpp)
  target_link_libraries(screensaver_alloc_test PRIVATE wyr::screensaver wyr-test-support)
  set_target_properties(screensaver_alloc_test PROPERTIES ENABLE_EXPORTS ON)
  gtest_discover_tests(screensaver_alloc_test TEST_PREFIX "screensaver_alloc.")
endif()
