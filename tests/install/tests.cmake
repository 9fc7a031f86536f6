# Both tests install the build tree into a fresh directory of their own inside
# the build tree (cmake --install <build> --prefix <dir>) and build
# tests/install/client.c against it:
# install.pkg-config checks the installed files (each header, library,
# pkg-config file and package file once, nothing else), builds the client with
# `pkg-config --cflags --libs wyr-xfixes` and runs it;
# install.cmake-package builds it through find_package(wyr COMPONENTS xfixes)
# in tests/install/consumer, runs it, and checks that an unknown component
# fails the configure step with a clear message; install.example builds the
# example client with pkg-config and checks what it prints; install.platform-core
# configures against scratch prefixes that hold a core (check_install.sh).
# cmake --install writes <build>/install_manifest.txt, hence the lock.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  message(STATUS "install tests off: CMAKE_INSTALL_LIBDIR or CMAKE_INSTALL_INCLUDEDIR is absolute")
  return()
endif()

get_property(wyr_install_targets GLOBAL PROPERTY WYR_EXTENSION_TARGETS)
get_property(wyr_install_headers GLOBAL PROPERTY WYR_EXTENSION_HEADERS)
set(wyr_install_libraries)
foreach(target header IN ZIP_LISTS wyr_install_targets wyr_install_headers)
  get_filename_component(prefix ${header} NAME_WE)
  get_target_property(name ${target} EXPORT_NAME)
  get_target_property(soversion ${target} SOVERSION)
  string(APPEND wyr_install_libraries " ${prefix}:${name}:${soversion}")
endforeach()
if(WYR_SANITIZE)
  set(wyr_install_sanitize 1)
else()
  set(wyr_install_sanitize 0)
endif()

set(wyr_install_dir ${CMAKE_CURRENT_BINARY_DIR}/install)
set(wyr_install_settings ${wyr_install_dir}/settings.sh)
file(CONFIGURE OUTPUT ${wyr_install_settings} CONTENT [[
# Written by tests/install/tests.cmake for check_install.sh.
build_dir='@PROJECT_BINARY_DIR@'
source_dir='@PROJECT_SOURCE_DIR@'
work_dir='@wyr_install_dir@'
libdir='@CMAKE_INSTALL_LIBDIR@'
includedir='@CMAKE_INSTALL_INCLUDEDIR@'
cmake='@CMAKE_COMMAND@'
generator='@CMAKE_GENERATOR@'
make_program='@CMAKE_MAKE_PROGRAM@'
cc='@CMAKE_C_COMPILER@'
cxx='@CMAKE_CXX_COMPILER@'
core_kind='@WYR_CORE_KIND@'
platform_core_library='@WYR_PLATFORM_CORE_LIBRARY@'
platform_core_pc_dir='@WYR_PLATFORM_CORE_PC_DIR@'
readelf='@CMAKE_READELF@'
sanitize=@wyr_install_sanitize@
libraries=(@wyr_install_libraries@ )
]] @ONLY)

add_test(NAME install.pkg-config
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_install.sh ${wyr_install_settings}
                 pkg-config $<CONFIG>)
add_test(NAME install.cmake-package
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_install.sh ${wyr_install_settings}
                 cmake-package $<CONFIG>)
add_test(NAME install.example
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_install.sh ${wyr_install_settings}
                 example $<CONFIG>)
set_tests_properties(install.example PROPERTIES SKIP_RETURN_CODE 77)
set_tests_properties(install.pkg-config install.cmake-package install.example PROPERTIES
  RESOURCE_LOCK wyr_install_manifest)

# XvMC's tie to XVideo in an installed tree: a client that steps XvMC's
# subpicture types with XVideo's functions builds through wyr-xvmc.pc alone
# and through wyr::xvmc alone.
add_test(NAME install.xvmc-brings-xv
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_install.sh ${wyr_install_settings}
                 xvmc $<CONFIG>)
set_tests_properties(install.xvmc-brings-xv PROPERTIES RESOURCE_LOCK wyr_install_manifest)

# The core detection is the build's, not the code's: checked once, in the
# build without sanitizers.
if(NOT WYR_SANITIZE)
  add_test(NAME install.platform-core
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_install.sh ${wyr_install_settings}
                   platform-core $<CONFIG>)
  set_tests_properties(install.platform-core PROPERTIES RESOURCE_LOCK wyr_install_manifest)
endif()
