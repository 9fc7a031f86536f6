# Server tests: the libraries against a real X server (Xvfb, or Xorg with the
# dummy video driver, started by the fixture), through a core connection
# library that talks X11 on the server's socket.
#
# The real-socket core is a second libwyr.so.1 (same SONAME as the stand-in in
# core/), built in a directory of its own so that it never shadows the
# stand-in.  A scenario executable links it first, as a direct dependency,
# and its run path names that directory before the one holding the extension
# libraries; the loader then finds libwyr.so.1 there while loading the
# executable's own dependencies, and when an extension library asks for
# libwyr.so.1 later it gets the one already loaded.  This needs no
# environment variable, so it holds for ctest, for gtest's test discovery and
# for a scenario run by hand, in the plain and in the sanitizer build alike.
# The core's test interface (wyr_x11_*) is only in this library, so an
# executable bound to the stand-in would not even start.
set(WYR_X11_CORE_DIR ${CMAKE_CURRENT_BINARY_DIR}/xserver/x11_core)
add_library(wyr-x11-core SHARED ${CMAKE_CURRENT_LIST_DIR}/x11_core/wyr_x11.cpp)
target_include_directories(wyr-x11-core PUBLIC ${PROJECT_SOURCE_DIR}/include
                                               ${CMAKE_CURRENT_LIST_DIR}/x11_core)
target_compile_options(wyr-x11-core PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)
set_target_properties(wyr-x11-core PROPERTIES
  OUTPUT_NAME wyr
  SOVERSION 1
  LIBRARY_OUTPUT_DIRECTORY ${WYR_X11_CORE_DIR})
set(wyr_x11_exports_map ${CMAKE_CURRENT_BINARY_DIR}/wyr-x11-core.map)
file(WRITE ${wyr_x11_exports_map} [[{
  global:
    wyr_send_request;
    wyr_send_request_with_fds;
    wyr_wait_for_reply;
    wyr_get_reply_fds;
    extern "C++" {
      wyr_x11_*;
    };
  local:
    *;
};
]])
target_link_options(wyr-x11-core PRIVATE -Wl,--version-script=${wyr_x11_exports_map})
set_property(TARGET wyr-x11-core APPEND PROPERTY LINK_DEPENDS ${wyr_x11_exports_map})

# wyr_add_server_test(<label> SOURCES <sources> [LIBRARY <targets>]): the
# executable xserver_<label>, bound to the real-socket core, with the server
# fixture; its tests are xserver.<label>.*.
function(wyr_add_server_test label)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBRARY" ${ARGN})
  set(name xserver_${label})
  add_executable(${name} ${arg_SOURCES} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/xvfb.cpp
                         ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/core_requests.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}
                                             ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../support)
  target_link_libraries(${name} PRIVATE wyr-x11-core ${arg_LIBRARY} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES SKIP_BUILD_RPATH ON)
  target_link_options(${name} PRIVATE "-Wl,-rpath,${WYR_X11_CORE_DIR}:${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} TEST_PREFIX "xserver.${label}." DISCOVERY_TIMEOUT 30
                       PROPERTIES TIMEOUT 120)
endfunction()

# The core's own scenario: framing, sequence numbers, errors, descriptors.
wyr_add_server_test(x11_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/x11_core/x11_core_scenario.cpp)

# One scenario per extension: tests/xserver/<prefix>_scenario.cpp, for the
# library built from src/<prefix>/<prefix>.toml.  A scenario whose library is
# not built is reported as skipped.  wyr_scenario_uses_<prefix> names the
# further libraries a scenario links (the regions that Composite and DAMAGE
# take are made and read through XFIXES; Present names regions and fences,
# made through XFIXES and SYNC).
set(wyr_scenario_uses_composite xfixes)
set(wyr_scenario_uses_damage xfixes)
set(wyr_scenario_uses_present xfixes sync)
file(GLOB wyr_scenarios CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_scenario.cpp)
foreach(scenario IN LISTS wyr_scenarios)
  get_filename_component(prefix ${scenario} NAME_WE)
  string(REGEX REPLACE "_scenario$" "" prefix ${prefix})
  if(NOT prefix IN_LIST WYR_LIBRARIES)
    add_test(NAME xserver.${prefix}.library_not_built
             COMMAND ${CMAKE_COMMAND} -E echo "no src/${prefix}/${prefix}.toml: library not built")
    set_tests_properties(xserver.${prefix}.library_not_built PROPERTIES
                         SKIP_REGULAR_EXPRESSION "library not built")
    continue()
  endif()
  # The library's target follows its name in the description's manifest.
  wyr_manifest(${prefix} name name)
  set(libraries wyr::${name})
  foreach(used IN LISTS wyr_scenario_uses_${prefix})
    list(APPEND libraries wyr::${used})
  endforeach()
  wyr_add_server_test(${prefix} SOURCES ${scenario} LIBRARY ${libraries})
endforeach()
