# Install rules and package files.
#
# Included once, after every library has been added: the libraries and their
# generated headers come from the global properties that
# wyr_add_extension_library() fills in.  `cmake --install` then lays out
#
#   include/wyr/wyr.h, include/wyr/<prefix>.h
#   lib/libwyr-<name>.so.<N>, each with its dev symlink
#   lib/pkgconfig/wyr-<name>.pc
#   lib/cmake/wyr/: wyrConfig.cmake, wyrConfigVersion.cmake, wyrTargets*.cmake
#
# and, when the libraries link against the stand-in core (WYR_CORE_KIND is
# standin), the stand-in itself: lib/libwyr.so.1 with its dev symlink,
# include/wyr/wyr_standin.h and lib/pkgconfig/wyr.pc.  With the platform's
# core none of these is laid out: wyr-<name>.pc requires the platform's wyr.pc
# (when it has one), and the CMake package's wyr::core is the platform's
# library as the consumer's configure step finds it.
#
# The CMake package has one component per library (its EXPORT_NAME, e.g.
# `xfixes` for wyr::xfixes) and `core` for wyr::core.
include(CMakePackageConfigHelpers)

get_property(wyr_package_targets GLOBAL PROPERTY WYR_EXTENSION_TARGETS)
get_property(wyr_package_headers GLOBAL PROPERTY WYR_EXTENSION_HEADERS)

set(WYR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/wyr)
set(WYR_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(wyr_package_dir ${PROJECT_BINARY_DIR}/package)

# Libraries: the shared object under its SONAME plus the unversioned dev symlink.
set(wyr_package_core_target)
set(wyr_package_core_header)
if(WYR_CORE_KIND STREQUAL "standin")
  set(wyr_package_core_target wyr-core)
  set(wyr_package_core_header ${PROJECT_SOURCE_DIR}/core/include/wyr/wyr_standin.h)
endif()
install(TARGETS ${wyr_package_core_target} ${wyr_package_targets}
  EXPORT wyrTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

# Headers: the shared definitions and one generated header per library.
install(FILES ${PROJECT_SOURCE_DIR}/include/wyr/wyr.h ${wyr_package_core_header}
              ${wyr_package_headers}
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/wyr)

# pkg-config files locate the tree from their own directory (${pcfiledir}),
# so an installed tree can be moved or installed with --prefix elsewhere.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(WYR_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(WYR_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(WYR_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH wyr_pc_up /wyr-root/${WYR_INSTALL_PKGCONFIGDIR} /wyr-root)
  string(REGEX REPLACE "/$" "" wyr_pc_up "${wyr_pc_up}")
  set(WYR_PC_PREFIX "\${pcfiledir}/${wyr_pc_up}")
  set(WYR_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(WYR_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()

set(wyr_package_pc_files)
set(WYR_PC_REQUIRES "Requires: wyr")
set(WYR_PACKAGE_CORE_SETUP "set(_wyr_platform_core FALSE)")
if(WYR_CORE_KIND STREQUAL "standin")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/wyr.pc.in ${wyr_package_dir}/wyr.pc @ONLY)
  list(APPEND wyr_package_pc_files ${wyr_package_dir}/wyr.pc)
else()
  # The platform's core without a wyr.pc is found by the linker through the
  # libraries' NEEDED entry alone.
  if(NOT WYR_PLATFORM_CORE_HAS_PC)
    set(WYR_PC_REQUIRES "Requires:")
  endif()
  # The installed package names no path of the core found here: a consumer
  # finds the core where it lies when the consumer configures, so that a
  # relocated core, or a build against a sysroot, works (wyrConfig.cmake.in).
  set(WYR_PACKAGE_CORE_SETUP "set(_wyr_platform_core TRUE)")
endif()
set(WYR_PACKAGE_COMPONENTS core)
set(WYR_PACKAGE_COMPONENT_USES "")

foreach(target header IN ZIP_LISTS wyr_package_targets wyr_package_headers)
  get_target_property(WYR_PC_NAME ${target} EXPORT_NAME)
  get_filename_component(wyr_pc_prefix ${header} NAME_WE)
  # The wire name for the Description line, and the libraries a client
  # needs beside this one, from the description's manifest.
  wyr_manifest(${wyr_pc_prefix} wire_name WYR_PC_WIRE_NAME)
  wyr_manifest(${wyr_pc_prefix} uses wyr_pc_uses)
  set(WYR_PC_LIBRARY_REQUIRES "${WYR_PC_REQUIRES}")
  set(wyr_pc_used_names)
  foreach(wyr_pc_used IN LISTS wyr_pc_uses)
    wyr_manifest(${wyr_pc_used} name wyr_pc_used_name)
    string(APPEND WYR_PC_LIBRARY_REQUIRES " wyr-${wyr_pc_used_name}")
    list(APPEND wyr_pc_used_names ${wyr_pc_used_name})
  endforeach()
  if(wyr_pc_used_names)
    string(APPEND WYR_PACKAGE_COMPONENT_USES "set(_wyr_uses_${WYR_PC_NAME} ${wyr_pc_used_names})\n")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/wyr-library.pc.in
                 ${wyr_package_dir}/wyr-${WYR_PC_NAME}.pc @ONLY)
  list(APPEND wyr_package_pc_files ${wyr_package_dir}/wyr-${WYR_PC_NAME}.pc)
  list(APPEND WYR_PACKAGE_COMPONENTS ${WYR_PC_NAME})
endforeach()
install(FILES ${wyr_package_pc_files} DESTINATION ${WYR_INSTALL_PKGCONFIGDIR})
if(WYR_CORE_KIND STREQUAL "standin")
  install(CODE "message(NOTICE \"wyr: \${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/libwyr.so.1 is the stand-in core connection library: it records requests and hands back queued replies for tests and examples, and talks to no X server.\")")
endif()

# CMake package `wyr`: find_package(wyr COMPONENTS xfixes) gives wyr::xfixes and wyr::core.
install(EXPORT wyrTargets
  NAMESPACE wyr::
  FILE wyrTargets.cmake
  DESTINATION ${WYR_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/wyrConfig.cmake.in
  ${wyr_package_dir}/wyrConfig.cmake
  INSTALL_DESTINATION ${WYR_INSTALL_CMAKEDIR}
  NO_SET_AND_CHECK_MACRO NO_CHECK_REQUIRED_COMPONENTS_MACRO)
write_basic_package_version_file(${wyr_package_dir}/wyrConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${wyr_package_dir}/wyrConfig.cmake ${wyr_package_dir}/wyrConfigVersion.cmake
  DESTINATION ${WYR_INSTALL_CMAKEDIR})
