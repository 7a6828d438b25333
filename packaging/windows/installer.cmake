# The Windows setup program: the program's files staged by the install rules
# into one folder, then packed by makensis with windows/kamuro-cex.nsi into
# kamuro-cex-setup-{version}.exe in the build folder (target
# kamuro_installer).
#
# It stages kamuro-cex.exe, kamuro-cex-agent.exe (the agent without a window,
# a console program), kamuro-tool.exe, the DLLs they load, Qt's
# plugins, Qt's Russian catalogue and the compiler's run time.

find_program(KAMURO_MAKENSIS makensis)
if(NOT KAMURO_MAKENSIS)
  message(STATUS "makensis not found: no Windows installer target")
  return()
endif()

set(KAMURO_INSTALLER_FILES "${CMAKE_CURRENT_BINARY_DIR}/installer-files")
set(KAMURO_INSTALLER "${PROJECT_BINARY_DIR}/kamuro-cex-setup-${PROJECT_VERSION}.exe")
set(KAMURO_INSTALLER_FILES "${KAMURO_INSTALLER_FILES}" PARENT_SCOPE)
set(KAMURO_INSTALLER "${KAMURO_INSTALLER}" PARENT_SCOPE)

# Everything lands in the root of the program folder.
install(FILES "${KAMURO_ICO_FILE}" DESTINATION .)
set(_programs kamuro-cex kamuro-cex-agent kamuro-tool)
if(KAMURO_WINDOWS_DEPS)
  # The mingw-w64 build: the prefix's DLLs (with the compiler's run time)
  # and the Qt plugins the program loads, as they are copied into bin/ for
  # the tests. Qt's test library is for the tests only.
  set(_runtime ${KAMURO_WINDOWS_DLLS})
  list(FILTER _runtime EXCLUDE REGEX "/Qt6Test\\.dll$")
  install(FILES ${_runtime} DESTINATION .)
  install(FILES "${KAMURO_WINDOWS_DEPS}/plugins/platforms/qwindows.dll" DESTINATION platforms)
  install(FILES "${KAMURO_WINDOWS_DEPS}/plugins/styles/qwindowsvistastyle.dll" DESTINATION styles)
  install(DIRECTORY "${KAMURO_WINDOWS_DEPS}/plugins/tls" "${KAMURO_WINDOWS_DEPS}/plugins/imageformats"
          DESTINATION .)
  # Built with every build: the tests install and update it under Wine.
  set(_all ALL)
else()
  # MSVC with vcpkg: the DLLs of the libraries, Qt's plugins (windeployqt)
  # and the Visual C++ run time beside the program, which finds them there.
  set(_all)
  install(FILES $<TARGET_RUNTIME_DLLS:kamuro-cex> DESTINATION .)
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
  include(InstallRequiredSystemLibraries)
  if(TARGET Qt6::windeployqt)
    set(KAMURO_WINDEPLOYQT "$<TARGET_FILE:Qt6::windeployqt>")
  else()
    find_program(KAMURO_WINDEPLOYQT windeployqt HINTS "${Qt6_DIR}/../../tools/Qt6/bin" REQUIRED)
  endif()
  install(CODE "execute_process(COMMAND \"${KAMURO_WINDEPLOYQT}\" --release --no-translations
                  --no-compiler-runtime --no-system-d3d-compiler --no-opengl-sw
                  --dir \"\${CMAKE_INSTALL_PREFIX}\" \"\${CMAKE_INSTALL_PREFIX}/kamuro-cex.exe\"
                  COMMAND_ERROR_IS_FATAL ANY)")
endif()
if(KAMURO_QTBASE_RU)
  install(FILES "${KAMURO_QTBASE_RU}" DESTINATION translations)
endif()
install(TARGETS ${_programs} RUNTIME DESTINATION .)

add_custom_target(kamuro_installer ${_all}
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${KAMURO_INSTALLER_FILES}"
  COMMAND "${CMAKE_COMMAND}" --install "${PROJECT_BINARY_DIR}" --prefix "${KAMURO_INSTALLER_FILES}" --config $<CONFIG>
  COMMAND "${KAMURO_MAKENSIS}" -V2 -WX -DVERSION=${PROJECT_VERSION} "-DPROGRAM_DIR=${KAMURO_INSTALLER_FILES}"
          -DPROGRAM_EXE=kamuro-cex.exe "-DOUTFILE=${KAMURO_INSTALLER}"
          "${CMAKE_CURRENT_SOURCE_DIR}/windows/kamuro-cex.nsi"
  BYPRODUCTS "${KAMURO_INSTALLER}"
  COMMENT "Packing the Windows installer ${KAMURO_INSTALLER}"
  VERBATIM)
add_dependencies(kamuro_installer ${_programs} kamuro_icon_files)
