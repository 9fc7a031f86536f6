# Which core connection library the extension libraries link against.
#
#   WYR_CORE=auto      (default) the platform's core when one is found, else the stand-in
#   WYR_CORE=platform  the platform's core; the configure step fails when there is none
#   WYR_CORE=standin   the stand-in built from core/, whatever the system holds
#
# The search, in this order: a pkg-config module `wyr` (in the install
# prefix, in CMAKE_PREFIX_PATH, in PKG_CONFIG_PATH and in pkg-config's own
# search path), then libwyr.so.1 on the library path (the install prefix,
# CMAKE_PREFIX_PATH, CMAKE_LIBRARY_PATH, LD_LIBRARY_PATH, the loader's cache
# and the linker's directories).  The install prefix comes first because a
# core there is what an install of the stand-in would overwrite.
#
# A stand-in that an earlier install of this project laid out is not a
# platform core and is passed over: its wyr.pc carries the variable
# `standin=yes`, and its library exports wyr_standin_connect (or, from
# installs made before the C interface, the C++ function wyr_test_connect()).
#
# Sets WYR_CORE_KIND (platform or standin), WYR_PLATFORM_CORE_LIBRARY,
# WYR_PLATFORM_CORE_HAS_PC and WYR_PLATFORM_CORE_PC_DIR (the directory of its
# wyr.pc), and WYR_CORE_LINK, what a library links against.
set(WYR_CORE auto CACHE STRING
    "Core connection library to link against: auto, platform or standin")
set_property(CACHE WYR_CORE PROPERTY STRINGS auto platform standin)
if(NOT WYR_CORE MATCHES "^(auto|platform|standin)$")
  message(FATAL_ERROR "WYR_CORE is '${WYR_CORE}'; use auto, platform or standin")
endif()

# True in out_var when the library file is a stand-in of this project.
function(wyr_core_is_standin library out_var)
  set(readelf ${CMAKE_READELF})
  if(NOT readelf)
    set(readelf readelf)
  endif()
  execute_process(COMMAND ${readelf} --dyn-syms -W ${library}
                  OUTPUT_VARIABLE symbols ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot read the symbols of ${library} with ${readelf}")
  endif()
  if(symbols MATCHES "[ \t](wyr_standin_connect|_Z16wyr_test_connectv)[@ \t\r\n]")
    set(${out_var} TRUE PARENT_SCOPE)
  else()
    set(${out_var} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The first libwyr.so.1 (or, for a pkg-config module, libwyr.so) in dirs.
function(wyr_core_library_in out_var)
  foreach(dir IN LISTS ARGN)
    foreach(name libwyr.so.1 libwyr.so)
      if(EXISTS ${dir}/${name} AND NOT IS_DIRECTORY ${dir}/${name})
        set(${out_var} ${dir}/${name} PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  set(${out_var} "" PARENT_SCOPE)
endfunction()

function(wyr_find_platform_core)
  set(prefixes ${CMAKE_INSTALL_PREFIX} ${CMAKE_PREFIX_PATH})
  set(system_dirs ${CMAKE_C_IMPLICIT_LINK_DIRECTORIES})
  foreach(prefix IN ITEMS /usr/local /usr /)
    if(CMAKE_LIBRARY_ARCHITECTURE)
      list(APPEND system_dirs ${prefix}/lib/${CMAKE_LIBRARY_ARCHITECTURE})
    endif()
    list(APPEND system_dirs ${prefix}/lib)
  endforeach()

  # The pkg-config module `wyr`, directory by directory, so that a stand-in's
  # wyr.pc earlier in the search does not hide a platform's after it.
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_EXECUTABLE)
    set(pc_dirs)
    foreach(prefix IN LISTS prefixes)
      list(APPEND pc_dirs ${prefix}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${prefix}/lib/pkgconfig
                          ${prefix}/share/pkgconfig)
    endforeach()
    string(REPLACE ":" ";" env_pc_dirs "$ENV{PKG_CONFIG_PATH}")
    execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --variable pc_path pkg-config
                    OUTPUT_VARIABLE default_pc_dirs OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REPLACE ":" ";" default_pc_dirs "${default_pc_dirs}")
    list(APPEND pc_dirs ${env_pc_dirs} ${default_pc_dirs})
    list(REMOVE_DUPLICATES pc_dirs)
    foreach(dir IN LISTS pc_dirs)
      if(NOT EXISTS ${dir}/wyr.pc)
        continue()
      endif()
      file(STRINGS ${dir}/wyr.pc marker REGEX "^standin=")
      if(marker)
        message(STATUS "Core connection library: passing over ${dir}/wyr.pc, a stand-in")
        continue()
      endif()
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH= PKG_CONFIG_LIBDIR=${dir}
                ${PKG_CONFIG_EXECUTABLE} --libs-only-L wyr
        OUTPUT_VARIABLE lib_flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status
        ERROR_QUIET)
      if(NOT status EQUAL 0)
        continue()
      endif()
      separate_arguments(lib_flags UNIX_COMMAND "${lib_flags}")
      list(TRANSFORM lib_flags REPLACE "^-L" "")
      wyr_core_library_in(library ${lib_flags} ${system_dirs})
      if(NOT library)
        message(STATUS "Core connection library: ${dir}/wyr.pc names no libwyr.so.1 to link")
        continue()
      endif()
      wyr_core_is_standin(${library} standin)
      if(standin)
        message(STATUS "Core connection library: passing over ${library}, a stand-in")
        continue()
      endif()
      set(WYR_PLATFORM_CORE_LIBRARY ${library} PARENT_SCOPE)
      set(WYR_PLATFORM_CORE_HAS_PC TRUE PARENT_SCOPE)
      set(WYR_PLATFORM_CORE_PC_DIR ${dir} PARENT_SCOPE)
      return()
    endforeach()
  endif()

  # libwyr.so.1 on the library path.
  set(lib_dirs)
  foreach(prefix IN LISTS prefixes)
    list(APPEND lib_dirs ${prefix}/${CMAKE_INSTALL_LIBDIR} ${prefix}/lib)
  endforeach()
  string(REPLACE ":" ";" env_lib_dirs "$ENV{LD_LIBRARY_PATH}")
  list(APPEND lib_dirs ${CMAKE_LIBRARY_PATH} ${env_lib_dirs})
  find_program(WYR_LDCONFIG ldconfig PATHS /sbin /usr/sbin)
  if(WYR_LDCONFIG)
    execute_process(COMMAND ${WYR_LDCONFIG} -p OUTPUT_VARIABLE cache ERROR_QUIET)
    string(REGEX MATCHALL "libwyr\\.so\\.1 [^\n]*=> [^\n]*" entries "${cache}")
    foreach(entry IN LISTS entries)
      string(REGEX REPLACE ".*=> (.*)/libwyr\\.so\\.1$" "\\1" dir "${entry}")
      list(APPEND lib_dirs ${dir})
    endforeach()
  endif()
  list(APPEND lib_dirs ${system_dirs})
  list(REMOVE_DUPLICATES lib_dirs)
  foreach(dir IN LISTS lib_dirs)
    if(NOT EXISTS ${dir}/libwyr.so.1)
      continue()
    endif()
    wyr_core_is_standin(${dir}/libwyr.so.1 standin)
    if(standin)
      message(STATUS "Core connection library: passing over ${dir}/libwyr.so.1, a stand-in")
      continue()
    endif()
    set(WYR_PLATFORM_CORE_LIBRARY ${dir}/libwyr.so.1 PARENT_SCOPE)
    set(WYR_PLATFORM_CORE_HAS_PC FALSE PARENT_SCOPE)
    return()
  endforeach()
  set(WYR_PLATFORM_CORE_LIBRARY "" PARENT_SCOPE)
  set(WYR_PLATFORM_CORE_HAS_PC FALSE PARENT_SCOPE)
endfunction()

set(WYR_PLATFORM_CORE_LIBRARY "")
set(WYR_PLATFORM_CORE_HAS_PC FALSE)
set(WYR_PLATFORM_CORE_PC_DIR "")
if(NOT WYR_CORE STREQUAL "standin")
  wyr_find_platform_core()
endif()

if(WYR_PLATFORM_CORE_LIBRARY)
  set(WYR_CORE_KIND platform)
  add_library(wyr-platform-core SHARED IMPORTED)
  set_target_properties(wyr-platform-core PROPERTIES IMPORTED_LOCATION ${WYR_PLATFORM_CORE_LIBRARY}
                                                     IMPORTED_SONAME libwyr.so.1)
  set(WYR_CORE_LINK $<BUILD_INTERFACE:wyr-platform-core> $<INSTALL_INTERFACE:wyr::core>)
  message(STATUS "Core connection library: the platform's, ${WYR_PLATFORM_CORE_LIBRARY} "
                 "(WYR_CORE=${WYR_CORE}); the stand-in is not installed")
elseif(WYR_CORE STREQUAL "platform")
  message(FATAL_ERROR "WYR_CORE=platform, but no core connection library was found: no "
                      "pkg-config module wyr and no libwyr.so.1 on the library path that is "
                      "not a stand-in")
else()
  set(WYR_CORE_KIND standin)
  set(WYR_CORE_LINK wyr-core)
  message(STATUS "Core connection library: the stand-in built here, which records requests "
                 "and talks to no X server (WYR_CORE=${WYR_CORE})")
endif()
