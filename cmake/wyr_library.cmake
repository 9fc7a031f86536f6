# wyr_add_extension_library(<prefix>)
#
# Turns src/<prefix>/<prefix>.toml into the shared library of one extension:
# wyr-gen writes <build>/include/wyr/<prefix>.h and <build>/src/<prefix>/<prefix>.cpp,
# and the library is built from that source alone.  The SONAME follows the
# description's deliverable: "wyr-xfixes-0" gives libwyr-xfixes.so.0.
set(WYR_GENERATED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)

# The facts of a description that the build needs (library name, SONAME
# number, wire name, the libraries it uses, fuzz cases) come from wyr-gen's
# manifest, never from reading the description here.  CMake needs them while
# it configures (a target's name and SONAME), before any target is built, so
# wyr-gen is also built now, in a build tree of its own with none of the
# project's sanitizer or fuzzing flags.  An edit of the generator or of a
# description reconfigures, which rebuilds this copy as needed.
set(WYR_CONFIGURE_GENERATOR_DIR ${PROJECT_BINARY_DIR}/wyr-gen-configure)
set(WYR_MANIFEST_DIR ${PROJECT_BINARY_DIR}/manifests)
file(GLOB wyr_generator_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/generator/*)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${wyr_generator_sources})
message(STATUS "Building wyr-gen to read the descriptions")
# Unoptimised: it reads a few small files, and compiles in half the time.
set(wyr_generator_settings -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
if(tomlplusplus_DIR)
  list(APPEND wyr_generator_settings -Dtomlplusplus_DIR=${tomlplusplus_DIR})
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR}/generator -B ${WYR_CONFIGURE_GENERATOR_DIR}
          ${wyr_generator_settings}
  OUTPUT_VARIABLE wyr_generator_log ERROR_VARIABLE wyr_generator_log
  RESULT_VARIABLE wyr_generator_status)
if(wyr_generator_status EQUAL 0)
  cmake_host_system_information(RESULT wyr_generator_jobs QUERY NUMBER_OF_LOGICAL_CORES)
  execute_process(
    COMMAND ${CMAKE_COMMAND} --build ${WYR_CONFIGURE_GENERATOR_DIR} --target wyr-gen
            -j ${wyr_generator_jobs}
    OUTPUT_VARIABLE wyr_generator_log ERROR_VARIABLE wyr_generator_log
    RESULT_VARIABLE wyr_generator_status)
endif()
if(NOT wyr_generator_status EQUAL 0)
  message(FATAL_ERROR "cannot build wyr-gen to read the descriptions:\n${wyr_generator_log}")
endif()
set(WYR_CONFIGURE_GENERATOR ${WYR_CONFIGURE_GENERATOR_DIR}/wyr-gen)

# wyr_read_manifest(<prefix>): runs wyr-gen on src/<prefix>/<prefix>.toml (once)
# and keeps each fact of its manifest as the global property
# WYR_<prefix>_<key>: name, soversion, wire_name, and the lists uses,
# fuzz_keys, fuzz_cases and fuzz_elements (the last three side by side).
# A rejected description stops the configuration with wyr-gen's
# file:line:column message.
function(wyr_read_manifest prefix)
  get_property(read GLOBAL PROPERTY WYR_${prefix}_name SET)
  if(read)
    return()
  endif()
  set(description ${PROJECT_SOURCE_DIR}/src/${prefix}/${prefix}.toml)
  set(manifest ${WYR_MANIFEST_DIR}/${prefix}.manifest)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${description})
  execute_process(COMMAND ${WYR_CONFIGURE_GENERATOR} ${description} --manifest ${manifest}
                  ERROR_VARIABLE message RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${message}")
  endif()
  foreach(key IN ITEMS uses fuzz_keys fuzz_cases fuzz_elements)
    set_property(GLOBAL PROPERTY WYR_${prefix}_${key})
  endforeach()
  file(STRINGS ${manifest} lines REGEX "^[a-z_]+ ")
  foreach(line IN LISTS lines)
    string(FIND "${line}" " " space)
    string(SUBSTRING "${line}" 0 ${space} key)
    math(EXPR space "${space} + 1")
    string(SUBSTRING "${line}" ${space} -1 value)
    if(key STREQUAL "uses")
      set_property(GLOBAL APPEND PROPERTY WYR_${prefix}_uses ${value})
    elseif(key STREQUAL "fuzz_case")
      separate_arguments(fuzz_case UNIX_COMMAND "${value}")
      list(GET fuzz_case 0 fuzz_key)
      list(GET fuzz_case 1 fuzz_name)
      list(GET fuzz_case 2 fuzz_element)
      set_property(GLOBAL APPEND PROPERTY WYR_${prefix}_fuzz_keys ${fuzz_key})
      set_property(GLOBAL APPEND PROPERTY WYR_${prefix}_fuzz_cases ${fuzz_name})
      set_property(GLOBAL APPEND PROPERTY WYR_${prefix}_fuzz_elements ${fuzz_element})
    else()
      set_property(GLOBAL PROPERTY WYR_${prefix}_${key} "${value}")
    endif()
  endforeach()
endfunction()

# wyr_manifest(<prefix> <key> <variable>): one fact of a description's manifest.
function(wyr_manifest prefix key variable)
  wyr_read_manifest(${prefix})
  get_property(value GLOBAL PROPERTY WYR_${prefix}_${key})
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()

# The code generation flags of the extension libraries, also given to the
# benchmark baselines so that both are compiled alike.  The libraries use no
# C++ runtime: no exceptions, no RTTI, linked as C.  A library's calls to its
# own functions bind inside it (no PLT, no interposition), so the compiler
# may inline them.
function(wyr_library_compile_options target)
  target_compile_options(${target} PRIVATE
    -fvisibility=hidden -fno-semantic-interposition
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fvisibility-inlines-hidden>)
endfunction()

function(wyr_add_extension_library prefix)
  set(description ${PROJECT_SOURCE_DIR}/src/${prefix}/${prefix}.toml)
  wyr_manifest(${prefix} name name)
  wyr_manifest(${prefix} soversion soversion)

  set(header ${WYR_GENERATED_INCLUDE_DIR}/wyr/${prefix}.h)
  set(source ${PROJECT_BINARY_DIR}/src/${prefix}/${prefix}.cpp)
  add_custom_command(
    OUTPUT ${header} ${source}
    COMMAND wyr-gen ${description} --header ${header} --source ${source}
    DEPENDS wyr-gen ${description}
    COMMENT "Generating the ${prefix} library from its description"
    VERBATIM)

  set(target wyr-${name})
  add_library(${target} SHARED ${source} ${header})
  target_include_directories(${target}
    PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
           $<BUILD_INTERFACE:${WYR_GENERATED_INCLUDE_DIR}>
           $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
    PRIVATE ${PROJECT_SOURCE_DIR}/src/common)
  target_link_libraries(${target} PUBLIC ${WYR_CORE_LINK})
  wyr_library_compile_options(${target})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME wyr-${name}
    SOVERSION ${soversion}
    LINKER_LANGUAGE C
    EXPORT_NAME ${name}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
  if(NOT WYR_SANITIZE)
    # --as-needed drops the C++ runtime libraries that CMake names for the C++
    # objects of a library linked as C.  It would drop libc as well when the
    # library's only reference to it is the weak __cxa_finalize of the start
    # files; libc is named again, after the core and outside --as-needed, so
    # that every library records libc.so.6 in NEEDED.
    target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--as-needed)
    target_link_libraries(${target} PRIVATE -Wl,--push-state,--no-as-needed -lc -Wl,--pop-state)
  endif()
  # A library whose records a client steps with another library's functions
  # brings that library to its clients, while itself needing only the core.
  wyr_manifest(${prefix} uses uses)
  foreach(used IN LISTS uses)
    wyr_manifest(${used} name used_name)
    target_link_libraries(${target} INTERFACE wyr-${used_name})
  endforeach()
  add_library(wyr::${name} ALIAS ${target})
  set_property(GLOBAL APPEND PROPERTY WYR_EXTENSION_TARGETS ${target})
  set_property(GLOBAL APPEND PROPERTY WYR_EXTENSION_HEADERS ${header})
endfunction()
