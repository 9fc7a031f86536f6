# alloc_count: which library functions allocate, counted by the executable's
# own malloc and free.  The sanitizers replace the allocator themselves, so
# the executable is built only without them.  It links every library the
# build has and is told their prefixes, so that a library without a
# representative case fails the suite instead of going unchecked; the source
# includes each header it calls, so a library it calls that the build lacks
# fails the build.
if(NOT WYR_SANITIZE)
  get_property(alloc_count_targets GLOBAL PROPERTY WYR_EXTENSION_TARGETS)
  get_property(alloc_count_headers GLOBAL PROPERTY WYR_EXTENSION_HEADERS)
  set(alloc_count_prefixes)
  foreach(header IN LISTS alloc_count_headers)
    get_filename_component(prefix ${header} NAME_WE)
    list(APPEND alloc_count_prefixes ${prefix})
  endforeach()
  list(JOIN alloc_count_prefixes " " alloc_count_prefixes)
  add_executable(alloc_count_test ${CMAKE_CURRENT_LIST_DIR}/alloc_count_test.cpp)
  target_link_libraries(alloc_count_test PRIVATE ${alloc_count_targets} GTest::gtest
                                                 GTest::gtest_main)
  target_compile_definitions(alloc_count_test PRIVATE
                             "WYR_BUILT_LIBRARIES=\"${alloc_count_prefixes}\"")
  # Export the allocator and the core sends from the executable, so that they
  # take the place of glibc's and the core's in the libraries it loads.
  set_target_properties(alloc_count_test PROPERTIES ENABLE_EXPORTS ON)
  gtest_discover_tests(alloc_count_test TEST_PREFIX "alloc_count.")
endif()
