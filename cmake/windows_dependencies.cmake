# The libraries of the Windows build, from vcpkg (vcpkg.json, docs/windows.md),
# given the target names the Linux build gets from pkg-config, so that every
# other CMake file is the same on both systems. Only the MSVC build of the
# whole program includes this; it is not run on the Linux machines that build
# and test everything else.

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
