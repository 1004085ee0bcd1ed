# Warnings as errors everywhere; sanitizers when asked for.

set(VORN_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wnull-dereference -Wimplicit-fallthrough -Werror)

add_library(vorn_options INTERFACE)
target_compile_options(vorn_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:${VORN_WARNINGS}>)

if(VORN_SANITIZE)
  set(_vorn_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(vorn_options INTERFACE ${_vorn_san})
  target_link_options(vorn_options INTERFACE ${_vorn_san})
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

# vorn_module(name SOURCES ... DEPS ...): a static library of the project with the
# project's options; the include root is the repository root.
function(vorn_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC vorn_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()
