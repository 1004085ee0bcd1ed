# Cross-build for Windows x86-64 with mingw-w64 (the -posix compilers, for
# std::thread); test programs run under Wine through ctest.
#
#   cmake -S . -B build/mingw -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DVORN_MINGW_DEPS=<prefix with PCRE2 built for mingw>
#
# tools/test-windows.sh prepares that prefix, configures, builds and runs the
# unit tests.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_vorn_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_vorn_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_vorn_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_vorn_mingw}-windres)
set(CMAKE_AR ${_vorn_mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_vorn_mingw}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries built for mingw (PCRE2) live in this prefix; the toolchain's own
# sysroot holds the rest (zlib from libz-mingw-w64-dev).
set(VORN_MINGW_DEPS "" CACHE PATH "Install prefix of the libraries built for mingw-w64")
set(CMAKE_FIND_ROOT_PATH /usr/${_vorn_mingw} ${VORN_MINGW_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the mingw libraries, never the host's. (try_compile
# reads this file again, in the same process, without the cache.)
if(VORN_MINGW_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} "${VORN_MINGW_DEPS}/lib/pkgconfig:/usr/${_vorn_mingw}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# Self-contained executables: no libstdc++, libgcc or winpthread DLLs to find
# under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)

# nlohmann/json is header-only: the cross compiler sees that one folder of the
# host, never /usr/include as a whole.
if(CMAKE_BINARY_DIR AND NOT CMAKE_BINARY_DIR MATCHES "/CMakeFiles/")
  set(_vorn_json_root ${CMAKE_BINARY_DIR}/mingw-host-headers)
  if(NOT EXISTS ${_vorn_json_root}/include/nlohmann)
    file(MAKE_DIRECTORY ${_vorn_json_root}/include)
    file(CREATE_LINK /usr/include/nlohmann ${_vorn_json_root}/include/nlohmann SYMBOLIC)
  endif()
  file(WRITE ${_vorn_json_root}/nlohmann_jsonConfig.cmake
       "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
       "  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n"
       "  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES\n"
       "    INTERFACE_INCLUDE_DIRECTORIES \"${_vorn_json_root}/include\")\n"
       "endif()\n")
  file(WRITE ${_vorn_json_root}/nlohmann_jsonConfigVersion.cmake
       "set(PACKAGE_VERSION 3.11.2)\n"
       "set(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
  set(nlohmann_json_DIR ${_vorn_json_root} CACHE PATH "" FORCE)
endif()

# The configuration this toolchain is for: the portable core and its unit tests.
set(VORN_PORTABLE_ONLY ON CACHE BOOL "")
set(VORN_BENCHMARKS OFF CACHE BOOL "")

# Test programs run under Wine, in a prefix of the build folder that the first
# of them creates (tools/test-windows.sh removes it before each run).
set(VORN_WINE /usr/lib/wine/wine64 CACHE FILEPATH "Wine's 64-bit loader")
if(CMAKE_BINARY_DIR)
  set(VORN_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "The Wine prefix the tests run in")
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${VORN_WINEPREFIX} VORN_WINE=${VORN_WINE}
      ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/run-under-wine.sh)
endif()
