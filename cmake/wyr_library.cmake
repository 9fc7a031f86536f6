# wyr_add_extension_library(<prefix>)
#
# Turns src/<prefix>/<prefix>.toml into the shared library of one extension:
# wyr-gen writes <build>/include/wyr/<prefix>.h and <build>/src/<prefix>/<prefix>.cpp,
# and the library is built from that source alone.  The SONAME follows the
# description's deliverable: "wyr-xfixes-0" gives libwyr-xfixes.so.0.
set(WYR_GENERATED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)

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
  file(STRINGS ${description} deliverable_line REGEX "^deliverable *= *\"wyr-[a-z0-9]+-[0-9]+\"")
  if(NOT deliverable_line MATCHES "\"wyr-([a-z0-9]+)-([0-9]+)\"")
    message(FATAL_ERROR "${description}: no deliverable = \"wyr-<name>-<N>\" line")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(soversion ${CMAKE_MATCH_2})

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
  add_library(wyr::${name} ALIAS ${target})
  set_property(GLOBAL APPEND PROPERTY WYR_EXTENSION_TARGETS ${target})
  set_property(GLOBAL APPEND PROPERTY WYR_EXTENSION_HEADERS ${header})
endfunction()
