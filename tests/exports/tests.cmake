# exports.<prefix>: the dynamic symbols that a library defines are exactly the
# names in tests/exports/<prefix>.txt, and it needs libwyr.so.1 and libc.so.6
# and nothing else (the sanitizer runtimes are allowed in a WYR_SANITIZE build).  A library whose list
# has not been written yet is skipped.
get_property(wyr_export_targets GLOBAL PROPERTY WYR_EXTENSION_TARGETS)
get_property(wyr_export_headers GLOBAL PROPERTY WYR_EXTENSION_HEADERS)

set(wyr_export_nm ${CMAKE_NM})
if(NOT wyr_export_nm)
  set(wyr_export_nm nm)
endif()
set(wyr_export_readelf ${CMAKE_READELF})
if(NOT wyr_export_readelf)
  set(wyr_export_readelf readelf)
endif()
if(WYR_SANITIZE)
  set(wyr_export_sanitize 1)
else()
  set(wyr_export_sanitize 0)
endif()

foreach(target header IN ZIP_LISTS wyr_export_targets wyr_export_headers)
  get_filename_component(prefix ${header} NAME_WE)
  add_test(NAME exports.${prefix}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_exports.sh
                   $<TARGET_FILE:${target}> ${CMAKE_CURRENT_LIST_DIR}/${prefix}.txt
                   ${wyr_export_sanitize} ${wyr_export_nm} ${wyr_export_readelf})
  set_tests_properties(exports.${prefix} PROPERTIES SKIP_RETURN_CODE 77)
endforeach()
