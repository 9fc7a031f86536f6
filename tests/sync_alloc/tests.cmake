# Value-list packing when malloc fails.  Each executable brings its own
# malloc and free (tests/support/wyr_alloc_shim.h), which forward to glibc's
# allocator unless the test asks the next allocation to fail; the sanitizers
# replace the allocator themselves, so the executables are built only without
# them.  One executable a library, so that each links the one library it
# tests: SYNC's alarm value lists, and MIT-SCREEN-SAVER SetAttributes, whose
# value list follows the same scheme and fails the same way.
function(wyr_alloc_suite name source library)
  add_executable(${name}_test ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${source})
  target_link_libraries(${name}_test PRIVATE ${library} wyr-test-support)
  # Export malloc and free from the executable, so that they take the place
  # of glibc's in the libraries it loads.
  set_target_properties(${name}_test PROPERTIES ENABLE_EXPORTS ON)
  gtest_discover_tests(${name}_test TEST_PREFIX "${name}.")
endfunction()

if(NOT WYR_SANITIZE)
  wyr_alloc_suite(sync_alloc alloc_failure_test.cpp wyr::sync)
  wyr_alloc_suite(screensaver_alloc screensaver_alloc_test.cpp wyr::screensaver)
endif()
