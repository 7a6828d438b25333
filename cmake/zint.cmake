# zint, the symbol library of the printer-file reader, as the target
# Zint::Zint.
#   Linux: Debian's libzint-dev (zint.h and libzint.so; it has no pkg-config
#   file).
#   mingw-w64: zint's backend as a static library, cross-built by
#   scripts/build-windows-zint into KAMURO_WINDOWS_ZINT (environment or
#   cache); configuring builds it there when it is missing (about 3 s after
#   fetching the source from Debian's archive).
#   MSVC: vcpkg's port (vcpkg.json): zint's own CMake package where the
#   port installs one, else its header and library as found.
if(TARGET Zint::Zint)
  return()
endif()

add_library(Zint::Zint INTERFACE IMPORTED GLOBAL)

if(MSVC)
  find_package(zint CONFIG QUIET)
  foreach(_zint_target zint::zint-static zint::zint)
    if(TARGET ${_zint_target})
      target_link_libraries(Zint::Zint INTERFACE ${_zint_target})
      return()
    endif()
  endforeach()
  find_path(ZINT_INCLUDE_DIR zint.h)
  find_library(ZINT_LIBRARY NAMES zint zint-static)
elseif(WIN32)
  if(DEFINED ENV{KAMURO_WINDOWS_ZINT} AND NOT "$ENV{KAMURO_WINDOWS_ZINT}" STREQUAL "")
    set(_zint_default "$ENV{KAMURO_WINDOWS_ZINT}")
  elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(_zint_default "$ENV{XDG_CACHE_HOME}/kamuro/zint-2.11.1-mingw")
  else()
    set(_zint_default "$ENV{HOME}/.cache/kamuro/zint-2.11.1-mingw")
  endif()
  set(KAMURO_WINDOWS_ZINT "${_zint_default}" CACHE PATH
      "Prefix of zint's static library for Windows (scripts/build-windows-zint)")
  # The script returns at once when the prefix holds its build.
  execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/build-windows-zint" "${KAMURO_WINDOWS_ZINT}"
                  RESULT_VARIABLE _zint_result)
  if(NOT _zint_result EQUAL 0)
    message(FATAL_ERROR "scripts/build-windows-zint could not build zint into ${KAMURO_WINDOWS_ZINT}")
  endif()
  # The prefix lies outside the toolchain's find roots.
  find_path(ZINT_INCLUDE_DIR zint.h PATHS "${KAMURO_WINDOWS_ZINT}/include"
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_library(ZINT_LIBRARY NAMES zint-static PATHS "${KAMURO_WINDOWS_ZINT}/lib"
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
else()
  find_path(ZINT_INCLUDE_DIR zint.h)
  find_library(ZINT_LIBRARY NAMES zint)
endif()
if(NOT ZINT_INCLUDE_DIR OR NOT ZINT_LIBRARY)
  message(FATAL_ERROR "zint not found: install libzint-dev (scripts/install-deps)")
endif()
target_include_directories(Zint::Zint SYSTEM INTERFACE "${ZINT_INCLUDE_DIR}")
target_link_libraries(Zint::Zint INTERFACE "${ZINT_LIBRARY}")
