# Configure-time check of a user-supplied image (included by CMakeLists.txt,
# also run as a script by the tests):
#   vask_check_image(<variable name> <size in bytes> <TRUE for a cartridge>)
# stops with a message naming the option when the file is missing, is a folder,
# cannot be read, (cartridges) holds more than the 4 MiB the machine's ROM
# buffer takes, has another size, or (cartridges) lacks "SEGA" at $100.
#   cmake -DVAR=<name> -DVALUE=<path> -DSIZE=<bytes> -DCARTRIDGE=<TRUE|FALSE> -P check_image.cmake
function(vask_check_image var size cartridge)
  set(_p "${${var}}")
  if(IS_DIRECTORY "${_p}")
    message(FATAL_ERROR "${var}: '${_p}' is a folder, not an image file")
  endif()
  # EXISTS is false also for a file the user may not read; the folder's
  # listing tells the two apart.
  if(NOT EXISTS "${_p}")
    get_filename_component(_dir "${_p}" DIRECTORY)
    get_filename_component(_name "${_p}" NAME)
    file(GLOB _entries LIST_DIRECTORIES true RELATIVE "${_dir}" "${_dir}/*")
    list(FIND _entries "${_name}" _listed)
    if(_listed EQUAL -1)
      message(FATAL_ERROR "${var}: no image file at '${_p}'")
    endif()
    message(FATAL_ERROR "${var}: '${_p}' cannot be read")
  endif()
  file(SIZE "${_p}" _size)
  # The machine's ROM buffer: the same refusal the generator and the core give.
  if(cartridge AND _size GREATER 4194304)
    message(FATAL_ERROR "${var}: '${_p}': ROM image of ${_size} bytes exceeds the 4 MiB ROM buffer; refusing it")
  endif()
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
