# cda_module_part(TARGET): a library compiled into cda.plg. Nothing of it is visible outside
# the module, and on Windows nothing of it throws or asks for a type at run time: without
# both flags, no part of the C++ exception runtime (and the thread library under it) is
# linked in.
function(cda_module_part target)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
  endif()
endfunction()
