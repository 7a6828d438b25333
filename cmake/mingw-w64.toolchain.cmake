# Cross-build for 64-bit Windows with mingw-w64 (the POSIX-threads variant,
# which provides std::thread) against a prefix of the Windows libraries the
# program needs (Qt, QCoro, HarfBuzz, libsodium, zlib, nlohmann-json); the
# .exe tests run under Wine.
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.toolchain.cmake
#
# The prefix: KAMURO_WINDOWS_DEPS (environment or cache), else
# ../shared/windows-deps beside the checkout. scripts/build-windows-deps
# makes one from Debian's source packages.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER   x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER  x86_64-w64-mingw32-windres)

if(DEFINED ENV{KAMURO_WINDOWS_DEPS} AND NOT "$ENV{KAMURO_WINDOWS_DEPS}" STREQUAL "")
  set(KAMURO_WINDOWS_DEPS "$ENV{KAMURO_WINDOWS_DEPS}")
elseif(NOT KAMURO_WINDOWS_DEPS)
  set(KAMURO_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../../shared/windows-deps")
endif()
get_filename_component(KAMURO_WINDOWS_DEPS "${KAMURO_WINDOWS_DEPS}" ABSOLUTE)
if(NOT EXISTS "${KAMURO_WINDOWS_DEPS}/lib/cmake/Qt6/Qt6Config.cmake")
  message(FATAL_ERROR "No Windows library prefix at ${KAMURO_WINDOWS_DEPS}: set KAMURO_WINDOWS_DEPS "
                      "or make one with scripts/build-windows-deps")
endif()
# try_compile projects read this file again; they get the prefix through
# the environment.
set(ENV{KAMURO_WINDOWS_DEPS} "${KAMURO_WINDOWS_DEPS}")

set(CMAKE_FIND_ROOT_PATH "${KAMURO_WINDOWS_DEPS}" /usr/x86_64-w64-mingw32)
list(APPEND CMAKE_PREFIX_PATH "${KAMURO_WINDOWS_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's code generators (moc, rcc, uic) are the build machine's, Debian's
# Qt 6.4.2, the same version as the prefix's libraries.
if(NOT DEFINED QT_HOST_PATH)
  set(QT_HOST_PATH /usr CACHE PATH "Prefix of the build machine's Qt tools")
endif()
if(NOT DEFINED QT_HOST_PATH_CMAKE_DIR)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "CMake packages of the build machine's Qt tools")
endif()
# pkg-config sees only the prefix, never the build machine's Linux libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${KAMURO_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Debian installs wine64 here, not on PATH. Wine's debug channels are silenced
# so that test output (and gtest's test discovery) is not mixed with them.
# The programs find their DLLs beside them (the build puts every .exe in
# bin/, where the prefix's DLLs and Qt's plugins are copied).
set(CMAKE_CROSSCOMPILING_EMULATOR "/usr/bin/env;WINEDEBUG=-all;/usr/lib/wine/wine64")
