# libdca, libcdio, libsndfile and libdiscid: Debian's packages natively; for Windows, libdca from the
# tree that scripts/build-libdca-mingw.sh installs (CDA_LIBDCA_PREFIX), and none of the others.
if(WIN32)
  set(CDA_LIBDCA_PREFIX "" CACHE PATH "Prefix of the cross-compiled libdca")
  find_path(LIBDCA_INCLUDE_DIR dca.h PATHS ${CDA_LIBDCA_PREFIX}/include NO_DEFAULT_PATH REQUIRED)
  find_library(LIBDCA_STATIC libdca.a PATHS ${CDA_LIBDCA_PREFIX}/lib NO_DEFAULT_PATH REQUIRED)
  add_library(cda_libdca STATIC IMPORTED)
  set_target_properties(cda_libdca PROPERTIES
    IMPORTED_LOCATION ${LIBDCA_STATIC}
    INTERFACE_INCLUDE_DIRECTORIES ${LIBDCA_INCLUDE_DIR})
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBDCA REQUIRED IMPORTED_TARGET libdca)
  pkg_check_modules(LIBCDIO REQUIRED IMPORTED_TARGET libcdio)
  pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
  pkg_check_modules(LIBDISCID REQUIRED IMPORTED_TARGET libdiscid)
  add_library(cda_libdca INTERFACE)
  target_link_libraries(cda_libdca INTERFACE PkgConfig::LIBDCA m)
  if(BUILD_TESTING OR CDA_FUZZ OR CDA_BENCH)
    find_package(GTest REQUIRED)
  endif()
endif()

# A library that `target` loads at run time (platform/runtime_library.h) rather than links:
# its headers only, the loader's library, and `define` ("libNAME.so.N") for the soname the
# loader is asked for, the one of the library built against, as its ELF header names it.
function(cda_runtime_library target package define)
  target_include_directories(${target} PRIVATE
    $<TARGET_PROPERTY:${package},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:${package},INTERFACE_COMPILE_OPTIONS>)
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  get_target_property(libraries ${package} INTERFACE_LINK_LIBRARIES)
  list(GET libraries 0 path)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${path} OUTPUT_VARIABLE header RESULT_VARIABLE failed)
  if(failed OR NOT header MATCHES "\n *SONAME +([^\n ]+)")
    message(FATAL_ERROR "cannot read the soname of ${path}")
  endif()
  target_compile_definitions(${target} PRIVATE ${define}="${CMAKE_MATCH_1}")
endfunction()
