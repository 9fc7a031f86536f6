# alloc_count: which library functions allocate, counted by the executable's
# own malloc and free.  The sanitizers replace the allocator themselves, so
# the executable is built only without them.
set(alloc_count_libraries wyr::xfixes wyr::xv wyr::sync wyr::record wyr::dri2 wyr::shm wyr::present
                          wyr::shape wyr::composite wyr::damage wyr::xf86dri wyr::xvmc wyr::res
                          wyr::screensaver wyr::xinerama wyr::dpms wyr::xtest)
set(alloc_count_libraries_built ON)
foreach(library IN LISTS alloc_count_libraries)
  if(NOT TARGET ${library})
    set(alloc_count_libraries_built OFF)
  endif()
endforeach()
if(NOT WYR_SANITIZE AND alloc_count_libraries_built)
  add_executable(alloc_count_test ${CMAKE_CURRENT_LIST_DIR}/alloc_count_test.cpp)
  target_link_libraries(alloc_count_test PRIVATE ${alloc_count_libraries} GTest::gtest
                                                 GTest::gtest_main)
  # Export the allocator and the core sends from the executable, so that they
  # take the place of glibc's and the core's in the libraries it loads.
  set_target_properties(alloc_count_test PROPERTIES ENABLE_EXPORTS ON)
  gtest_discover_tests(alloc_count_test TEST_PREFIX "alloc_count.")
endif()
