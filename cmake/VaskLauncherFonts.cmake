# The launcher's fonts, taken from Debian's font packages (scripts/setup) and
# placed under the names the launcher opens:
#   assets/fonts/LatoLatin-Regular.ttf        <- fonts-lato Lato-Regular.ttf
#   assets/fonts/NotoSansJP-Subset.ttf        <- fonts-vlgothic VL-Gothic-Regular.ttf
#   assets/fonts/NotoSansSymbols2-Regular.ttf <- fonts-dejavu-core DejaVuSans.ttf
#   assets/fonts/Lato-Semibold.ttf            <- fonts-lato Lato-Semibold.ttf (the hub's titles)
#   assets/fonts/NotoColorEmoji.ttf           <- fonts-noto-color-emoji NotoColorEmoji.ttf (colour emoji)
#
# vask_launcher_fonts(<target> [DESTINATION <dir>] [NO_INSTALL]): after each
# build, symbolic links to these files beside the target's program; on
# install, copies under <dir>/assets/fonts (default "bin", where the program
# is expected). Test programs pass NO_INSTALL.

set(_vask_fonts_hint "install fonts-lato, fonts-vlgothic, fonts-dejavu-core and fonts-noto-color-emoji (scripts/setup)")
find_file(VASK_FONT_LATO Lato-Regular.ttf PATHS /usr/share/fonts/truetype/lato NO_DEFAULT_PATH)
find_file(VASK_FONT_JAPANESE VL-Gothic-Regular.ttf PATHS /usr/share/fonts/truetype/vlgothic NO_DEFAULT_PATH)
find_file(VASK_FONT_SYMBOLS DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH)
find_file(VASK_FONT_LATO_SEMIBOLD Lato-Semibold.ttf PATHS /usr/share/fonts/truetype/lato NO_DEFAULT_PATH)
find_file(VASK_FONT_COLOR_EMOJI NotoColorEmoji.ttf PATHS /usr/share/fonts/truetype/noto NO_DEFAULT_PATH)
foreach(_font VASK_FONT_LATO VASK_FONT_JAPANESE VASK_FONT_SYMBOLS VASK_FONT_LATO_SEMIBOLD VASK_FONT_COLOR_EMOJI)
  if(NOT ${_font})
    message(FATAL_ERROR "A launcher font was not found (${_font}): ${_vask_fonts_hint}")
  endif()
endforeach()
set(VASK_LAUNCHER_FONTS
  "${VASK_FONT_LATO}=LatoLatin-Regular.ttf"
  "${VASK_FONT_JAPANESE}=NotoSansJP-Subset.ttf"
  "${VASK_FONT_SYMBOLS}=NotoSansSymbols2-Regular.ttf"
  "${VASK_FONT_LATO_SEMIBOLD}=Lato-Semibold.ttf"
  "${VASK_FONT_COLOR_EMOJI}=NotoColorEmoji.ttf")

set(_vask_link_font_script "${CMAKE_CURRENT_LIST_DIR}/VaskLinkFont.cmake")

function(vask_launcher_fonts target)
  cmake_parse_arguments(F "NO_INSTALL" "DESTINATION" "" ${ARGN})
  if(NOT F_DESTINATION)
    set(F_DESTINATION bin)
  endif()
  set(_dir "$<TARGET_FILE_DIR:${target}>/assets/fonts")
  set(_commands)
  foreach(_pair IN LISTS VASK_LAUNCHER_FONTS)
    string(REPLACE "=" ";" _parts "${_pair}")
    list(GET _parts 0 _source)
    list(GET _parts 1 _name)
    list(APPEND _commands COMMAND ${CMAKE_COMMAND} -DSOURCE=${_source} -DLINK=${_dir}/${_name}
         -P ${_vask_link_font_script})
    if(NOT F_NO_INSTALL)
      install(FILES "${_source}" DESTINATION "${F_DESTINATION}/assets/fonts" RENAME "${_name}")
    endif()
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD ${_commands} VERBATIM)
endfunction()
