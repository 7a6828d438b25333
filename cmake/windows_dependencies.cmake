# The libraries of the Windows build, given the target names the Linux build
# gets from pkg-config, so that every other CMake file is the same on both
# systems. They come from the prefix of cmake/mingw-w64.toolchain.cmake (the
# cross-build of `make windows`) or from vcpkg (vcpkg.json, the MSVC build of
# docs/windows.md).

find_package(harfbuzz CONFIG REQUIRED)
find_package(unofficial-sodium CONFIG REQUIRED)

function(kamuro_dependency name)
  add_library(PkgConfig::${name} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(PkgConfig::${name} INTERFACE ${ARGN})
endfunction()

kamuro_dependency(HARFBUZZ harfbuzz::harfbuzz)
kamuro_dependency(HARFBUZZ_SUBSET harfbuzz::harfbuzz-subset)
kamuro_dependency(SODIUM unofficial-sodium::sodium)

# The tests' reference QR generator, with the vcpkg feature "tests". vcpkg
# installs its header as <qrcodegen.hpp>; the tests include it as
# <qrcodegen/qrcodegen.hpp>, where Debian puts it.
find_package(unofficial-nayuki-qr-code-generator CONFIG QUIET)
if(unofficial-nayuki-qr-code-generator_FOUND)
  set(_qr_include "${PROJECT_BINARY_DIR}/third_party/qrcodegen")
  file(WRITE "${_qr_include}/qrcodegen/qrcodegen.hpp" "#pragma once\n#include <qrcodegen.hpp>\n")
  kamuro_dependency(QRCODEGEN unofficial::nayuki-qr-code-generator::nayuki-qr-code-generator)
  target_include_directories(PkgConfig::QRCODEGEN INTERFACE "${_qr_include}")
endif()

# The tests' HTTP peers, with the vcpkg feature "tests".
find_package(httplib CONFIG QUIET)
if(httplib_FOUND)
  kamuro_dependency(CPP_HTTPLIB httplib::httplib)
endif()

# The mingw-w64 build: every program lands in bin/, beside the prefix's DLLs
# (with the compiler's run time) and the Qt plugins the program loads, the
# same layout as the installed program folder; so tests under Wine and the
# window find them there.
if(KAMURO_WINDOWS_DEPS)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
  file(GLOB KAMURO_WINDOWS_DLLS "${KAMURO_WINDOWS_DEPS}/bin/*.dll")
  file(COPY ${KAMURO_WINDOWS_DLLS} DESTINATION "${PROJECT_BINARY_DIR}/bin")
  set(KAMURO_QT_PLUGIN_DIRS platforms styles tls imageformats)
  foreach(dir IN LISTS KAMURO_QT_PLUGIN_DIRS)
    file(COPY "${KAMURO_WINDOWS_DEPS}/plugins/${dir}" DESTINATION "${PROJECT_BINARY_DIR}/bin")
  endforeach()
endif()
