# The Linux install layout and the Debian package `kamuro-cex` (CPack's DEB
# generator; `make package`, or `cpack` in the build folder). The package
# installs under /usr: the programs (the agent with its window, the agent
# without one that the service runs, the print step both run beside them for
# every printer command, the tool), the desktop entry, the AppStream
# metainfo, the icon in the hicolor theme, a systemd user unit for the
# headless agent, manual pages, and the copyright and changelog files Debian
# asks for. Dependencies are computed by dpkg-shlibdeps.

include(GNUInstallDirs)

set(_linux "${CMAKE_CURRENT_SOURCE_DIR}/linux")
set(_generated "${CMAKE_CURRENT_BINARY_DIR}/linux")
set(_doc "${CMAKE_INSTALL_DATAROOTDIR}/doc/kamuro-cex")
file(MAKE_DIRECTORY "${_generated}")

install(TARGETS kamuro-cex kamuro-cex-agent kamuro-cups-step kamuro-tool RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${_linux}/ru.kamuro.cex.desktop" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
install(FILES "${_linux}/kamuro-cex.service" DESTINATION "lib/systemd/user")

# The metainfo's newest release is this build's version: a version raised
# without a release entry stops the configure step here.
file(READ "${_linux}/ru.kamuro.cex.metainfo.xml" _metainfo)
if(NOT _metainfo MATCHES "<release version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "packaging/linux/ru.kamuro.cex.metainfo.xml has no release entry for ${PROJECT_VERSION}")
endif()
install(FILES "${_linux}/ru.kamuro.cex.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo")

# The icon under the application identifier, the name the desktop entry and
# the autostart entry give.
foreach(size png IN ZIP_LISTS KAMURO_ICON_SIZES KAMURO_ICON_PNGS)
  install(FILES "${png}" RENAME ru.kamuro.cex.png
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
install(FILES "${KAMURO_ICON_SVG}" RENAME ru.kamuro.cex.svg
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps")

# Debian's changelog of this (native) package: one entry, this version. Its
# date is the configure time, or SOURCE_DATE_EPOCH when that is set.
string(TIMESTAMP KAMURO_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${_linux}/changelog.in" "${_generated}/changelog" @ONLY)

# Compressed as Debian wants them: gzip -9 without a name or a time inside.
find_program(KAMURO_GZIP gzip REQUIRED)
set(_gzipped)
foreach(pair IN ITEMS "${_generated}/changelog|changelog.gz"
                      "${_linux}/kamuro-cex.1|kamuro-cex.1.gz"
                      "${_linux}/kamuro-tool.1|kamuro-tool.1.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 _input)
  list(GET pair 1 _name)
  add_custom_command(OUTPUT "${_generated}/${_name}"
    COMMAND "${KAMURO_GZIP}" -9 -n -c "${_input}" > "${_generated}/${_name}"
    DEPENDS "${_input}" COMMENT "Compressing ${_name}")
  list(APPEND _gzipped "${_generated}/${_name}")
endforeach()
add_custom_target(kamuro_package_files ALL DEPENDS ${_gzipped})
install(FILES "${_generated}/kamuro-cex.1.gz" "${_generated}/kamuro-tool.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${_linux}/copyright" "${_generated}/changelog.gz" DESTINATION "${_doc}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kamuro-cex)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR KAMURO)
set(CPACK_PACKAGE_CONTACT "${KAMURO_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KAMURO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KAMURO_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's dialogs and menus in Russian (qtbase_ru.qm, loaded at start); added to
# what dpkg-shlibdeps finds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-translations-l10n)
# Opening PDFs, folders and the support chat goes through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The summary line, then the long description; CPack indents it and marks
# the empty line as Debian's paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[workshop agent for labels and machine folders (KAMURO Цех)
KAMURO Цех links a furniture workshop PC with the maker's web portal.
Once paired with a six-digit code it long-polls the portal and carries
out what arrives: part labels printed on thermal label printers (ZPL,
TSPL, EZPL) through CUPS, over TCP or into a folder, or written as PDF;
machine program files written into CNC folders without overwriting
foreign files. Station scans are sent back to the portal.

The program runs with a window and a tray icon, or without them
(kamuro-cex --headless, also as a systemd user service).]=])
include(CPack)
