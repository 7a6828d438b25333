# The program's icon files, drawn at build time from the one SVG source
# (assets/icons/kamuro-cex.svg): PNGs with rsvg-convert (librsvg2-bin) and a
# Windows icon file with icotool (icoutils). Nothing generated is committed.
# Used by assets/ (the window and tray icon), by the Linux package (the
# hicolor theme) and by the Windows installer.
#
# After include():
#   KAMURO_ICON_SVG    the source
#   KAMURO_ICON_SIZES  every size drawn, in pixels
#   KAMURO_ICON_PNGS   one PNG per size, "kamuro-cex-{size}.png", in that order
#   KAMURO_ICO_FILE    the Windows icon
#   target kamuro_icon_files builds them all

find_program(KAMURO_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(KAMURO_ICOTOOL icotool REQUIRED)

set(KAMURO_ICON_SVG "${PROJECT_SOURCE_DIR}/assets/icons/kamuro-cex.svg")
set(_icon_dir "${PROJECT_BINARY_DIR}/icons")
file(MAKE_DIRECTORY "${_icon_dir}")

# Every size rendered; the Windows icon takes the sizes Explorer and the
# taskbar ask for, 256 stored as PNG inside the .ico (icotool --raw).
set(KAMURO_ICON_SIZES 16 24 32 48 64 128 256)
set(_ico_sizes 16 24 32 48 64)

set(KAMURO_ICON_PNGS)
foreach(size IN LISTS KAMURO_ICON_SIZES)
  set(_png "${_icon_dir}/kamuro-cex-${size}.png")
  add_custom_command(OUTPUT "${_png}"
    COMMAND "${KAMURO_RSVG_CONVERT}" -w ${size} -h ${size} -o "${_png}" "${KAMURO_ICON_SVG}"
    DEPENDS "${KAMURO_ICON_SVG}"
    COMMENT "Drawing the icon at ${size} px" VERBATIM)
  list(APPEND KAMURO_ICON_PNGS "${_png}")
endforeach()

set(_ico_inputs)
foreach(size IN LISTS _ico_sizes)
  list(APPEND _ico_inputs "${_icon_dir}/kamuro-cex-${size}.png")
endforeach()
set(KAMURO_ICO_FILE "${_icon_dir}/kamuro-cex.ico")
add_custom_command(OUTPUT "${KAMURO_ICO_FILE}"
  COMMAND "${KAMURO_ICOTOOL}" -c -o "${KAMURO_ICO_FILE}" ${_ico_inputs} --raw=${_icon_dir}/kamuro-cex-256.png
  DEPENDS ${_ico_inputs} "${_icon_dir}/kamuro-cex-256.png"
  COMMENT "Packing the Windows icon" VERBATIM)
add_custom_target(kamuro_icon_files ALL DEPENDS ${KAMURO_ICON_PNGS} "${KAMURO_ICO_FILE}")
