# Cross build for 32-bit Windows with Debian's mingw-w64 (g++-mingw-w64-i686).
# Usage: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CDA_MINGW_TRIPLET i686-w64-mingw32)
# Debian ships each compiler in two thread models; only the posix one has std::mutex and
# std::thread in this GCC generation (the win32 one lacks them before GCC 13).
set(CMAKE_C_COMPILER ${CDA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CDA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CDA_MINGW_TRIPLET}-windres)
find_program(CDA_DLLTOOL ${CDA_MINGW_TRIPLET}-dlltool)

# Headers and libraries come from the mingw-w64 tree and from the cross-compiled libdca
# (CDA_LIBDCA_PREFIX, an absolute path, as scripts/build-libdca-mingw.sh installs it);
# programs run on the build machine. A search path inside a root is not re-rooted, so the
# prefix's own paths are found as they are.
set(CMAKE_FIND_ROOT_PATH /usr/${CDA_MINGW_TRIPLET})
if(CDA_LIBDCA_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH "${CDA_LIBDCA_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The module and the programs carry their runtime inside: no libgcc, libstdc++ or
# libwinpthread DLL beside them. -static takes the archive of winpthread (which the posix
# runtime needs) instead of its import library; the system DLLs have import libraries only.
set(CDA_MINGW_STATIC_RUNTIME "-static-libgcc -static-libstdc++ -static")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${CDA_MINGW_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${CDA_MINGW_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${CDA_MINGW_STATIC_RUNTIME}")
