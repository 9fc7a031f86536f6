# Every public header compiles on its own as C99 and as C++20 with all
# warnings on; with WYR_WERROR (CI, ./build.sh test), which makes every
# warning of the build an error, a header that is not clean fails the build.
#
# - One object library per header and language, built from a generated TU
#   that includes the header twice (the second include checks the include
#   guard).  Each sees only the include directories a client gets.
# - One program per language built from two TUs that each include every
#   header: it fails to compile when two headers collide (a typedef or macro
#   declared twice) and to link when a header defines an object or a function.
#   ctest runs them as headers.c_together and headers.cpp_together.
get_property(wyr_header_targets GLOBAL PROPERTY WYR_EXTENSION_TARGETS)
get_property(wyr_header_files GLOBAL PROPERTY WYR_EXTENSION_HEADERS)

set(wyr_header_test_dir ${CMAKE_CURRENT_BINARY_DIR}/headers)
set(wyr_header_languages C CXX)
set(wyr_header_extensions c cpp)

function(wyr_header_test_target target language)
  if(language STREQUAL "C")
    set_target_properties(${target} PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON
                                               C_EXTENSIONS OFF)
    # Empty parentheses in a C declaration take any arguments: never in a header.
    target_compile_options(${target} PRIVATE -pedantic -Wall -Wextra -Wstrict-prototypes)
  else()
    set_target_properties(${target} PROPERTIES CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON
                                               CXX_EXTENSIONS OFF)
    target_compile_options(${target} PRIVATE -pedantic -Wall -Wextra)
  endif()
endfunction()

# wyr.h on its own.
set(wyr_header_includes "#include <wyr/wyr.h>\n")
foreach(language ext IN ZIP_LISTS wyr_header_languages wyr_header_extensions)
  set(tu ${wyr_header_test_dir}/wyr_${ext}.${ext})
  file(CONFIGURE OUTPUT ${tu} CONTENT "#include <wyr/wyr.h>\n#include <wyr/wyr.h>\n")
  add_library(wyr-header-wyr-${ext} OBJECT ${tu})
  target_include_directories(wyr-header-wyr-${ext} PRIVATE ${PROJECT_SOURCE_DIR}/include)
  wyr_header_test_target(wyr-header-wyr-${ext} ${language})
endforeach()

# The stand-in core's C interface, which examples and clients' own tests use.
foreach(language ext IN ZIP_LISTS wyr_header_languages wyr_header_extensions)
  set(tu ${wyr_header_test_dir}/wyr_standin_${ext}.${ext})
  file(CONFIGURE OUTPUT ${tu}
       CONTENT "#include <wyr/wyr_standin.h>\n#include <wyr/wyr_standin.h>\n")
  add_library(wyr-header-wyr-standin-${ext} OBJECT ${tu})
  target_include_directories(wyr-header-wyr-standin-${ext} PRIVATE ${PROJECT_SOURCE_DIR}/include
                                                                  ${PROJECT_SOURCE_DIR}/core/include)
  wyr_header_test_target(wyr-header-wyr-standin-${ext} ${language})
endforeach()

# Each generated header, with its library's public include directories only.
foreach(target header IN ZIP_LISTS wyr_header_targets wyr_header_files)
  get_filename_component(prefix ${header} NAME_WE)
  string(APPEND wyr_header_includes "#include <wyr/${prefix}.h>\n")
  foreach(language ext IN ZIP_LISTS wyr_header_languages wyr_header_extensions)
    set(tu ${wyr_header_test_dir}/${prefix}_${ext}.${ext})
    file(CONFIGURE OUTPUT ${tu} CONTENT "#include <wyr/${prefix}.h>\n#include <wyr/${prefix}.h>\n")
    add_library(wyr-header-${prefix}-${ext} OBJECT ${tu})
    # Linking the library brings its public include directories and waits for its header.
    target_link_libraries(wyr-header-${prefix}-${ext} PRIVATE ${target})
    wyr_header_test_target(wyr-header-${prefix}-${ext} ${language})
  endforeach()
endforeach()

# All headers together, in two TUs of one program.
foreach(language ext IN ZIP_LISTS wyr_header_languages wyr_header_extensions)
  set(first ${wyr_header_test_dir}/together_${ext}_1.${ext})
  set(second ${wyr_header_test_dir}/together_${ext}_2.${ext})
  file(CONFIGURE OUTPUT ${first} CONTENT "${wyr_header_includes}int main(void) { return 0; }\n")
  file(CONFIGURE OUTPUT ${second} CONTENT "${wyr_header_includes}")
  add_executable(wyr-headers-together-${ext} ${first} ${second})
  target_include_directories(wyr-headers-together-${ext} PRIVATE ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(wyr-headers-together-${ext} PRIVATE ${wyr_header_targets})
  wyr_header_test_target(wyr-headers-together-${ext} ${language})
  add_test(NAME headers.${ext}_together COMMAND wyr-headers-together-${ext})
endforeach()
