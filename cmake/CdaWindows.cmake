# Helpers of the Windows cross build.

if(NOT CDA_DLLTOOL)
  find_program(CDA_DLLTOOL NAMES i686-w64-mingw32-dlltool dlltool)
endif()

# cda_import_library(TARGET_NAME DEF_FILE): the import library lib<TARGET_NAME>.a that dlltool
# makes from DEF_FILE at build time, as a target to link against. The .def names the DLL
# (LIBRARY) and each import, by name or by ordinal (@N NONAME); cdecl names need no
# decoration there, dlltool adds the leading underscore of i686.
function(cda_import_library name def)
  if(NOT CDA_DLLTOOL)
    message(FATAL_ERROR "cda_import_library: no dlltool found (set CDA_DLLTOOL)")
  endif()
  get_filename_component(def "${def}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(lib "${CMAKE_CURRENT_BINARY_DIR}/lib${name}.a")
  add_custom_command(OUTPUT "${lib}"
    COMMAND "${CDA_DLLTOOL}" -d "${def}" -l "${lib}"
    DEPENDS "${def}"
    COMMENT "Import library lib${name}.a from ${def}"
    VERBATIM)
  add_custom_target(${name}_generate DEPENDS "${lib}")
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE "${lib}")
  # Followed transitively: whoever links ${name} waits for the library to be made.
  add_dependencies(${name} ${name}_generate)
endfunction()
