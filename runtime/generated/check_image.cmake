# Configure-time check of a user-supplied image (included by CMakeLists.txt,
# also run as a script by the tests):
#   vask_check_image(<variable name> <size in bytes> <TRUE for a cartridge>)
# stops with a message naming the option when the file is missing, has another
# size, or (cartridges) lacks "SEGA" at $100.
#   cmake -DVAR=<name> -DVALUE=<path> -DSIZE=<bytes> -DCARTRIDGE=<TRUE|FALSE> -P check_image.cmake
function(vask_check_image var size cartridge)
  set(_p "${${var}}")
  if(NOT EXISTS "${_p}" OR IS_DIRECTORY "${_p}")
    message(FATAL_ERROR "${var}: no image file at '${_p}'")
  endif()
  file(SIZE "${_p}" _size)
  if(NOT _size EQUAL ${size})
    message(FATAL_ERROR "${var}: '${_p}' holds ${_size} bytes; the module needs ${size}")
  endif()
  if(cartridge)
    file(READ "${_p}" _sega OFFSET 256 LIMIT 4 HEX)
    if(NOT _sega STREQUAL "53454741")
      message(FATAL_ERROR "${var}: '${_p}' is no Genesis image (no \"SEGA\" at $100)")
    endif()
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED VAR)
  set(${VAR} "${VALUE}")
  vask_check_image(${VAR} ${SIZE} ${CARTRIDGE})
  message(STATUS "${VAR}: accepted")
endif()
