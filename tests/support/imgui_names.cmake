# cmake -DROOT=<source folder> -P imgui_names.cmake
#
# Fails when a C or C++ source outside launcher/core/fui_imgui_compat.h names
# Dear ImGui interface that 1.86 does not have (the compatibility header
# wraps every one of them), or when anything defines IMGUI_USE_WCHAR32, which
# would no longer match the layout of Debian's archive.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "imgui_names.cmake: ROOT not given")
endif()

set(_names
  "ImGuiChildFlags_" "AddKeyEvent" "AddMousePosEvent" "ImGuiKey_Gamepad" "NavCursor"
  "SetNextItemAllowOverlap" "TextLink" "SeparatorText" "BeginItemTooltip" "Shortcut(" "BeginMultiSelect")

# The source folders: every top folder but build trees and the repository's own.
file(GLOB _tops LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
set(_sources "")
set(_build_files "${ROOT}/CMakeLists.txt")
foreach(_top IN LISTS _tops)
  if(NOT IS_DIRECTORY "${ROOT}/${_top}" OR _top MATCHES "^(build.*|\\..*)$")
    continue()
  endif()
  file(GLOB_RECURSE _s LIST_DIRECTORIES false "${ROOT}/${_top}/*.h" "${ROOT}/${_top}/*.hpp" "${ROOT}/${_top}/*.c"
       "${ROOT}/${_top}/*.cc" "${ROOT}/${_top}/*.cpp" "${ROOT}/${_top}/*.inc" "${ROOT}/${_top}/*.mm")
  file(GLOB_RECURSE _b LIST_DIRECTORIES false "${ROOT}/${_top}/CMakeLists.txt" "${ROOT}/${_top}/*.cmake")
  list(APPEND _sources ${_s})
  list(APPEND _build_files ${_b})
endforeach()
file(GLOB _scripts LIST_DIRECTORIES false "${ROOT}/scripts/*")
list(APPEND _build_files ${_scripts})
list(REMOVE_DUPLICATES _build_files)

set(_found "")
set(_checked 0)
foreach(_f IN LISTS _sources _build_files)
  file(RELATIVE_PATH _rel "${ROOT}" "${_f}")
  file(READ "${_f}" _text)
  math(EXPR _checked "${_checked} + 1")
  if(NOT _rel STREQUAL "tests/support/imgui_names.cmake"
     AND _text MATCHES "(#[ \t]*define[ \t]+|-D[ \t]*|_compile_definitions\\([^)]*)IMGUI_USE_WCHAR32")
    string(APPEND _found "\n  ${_rel}: defines IMGUI_USE_WCHAR32")
  endif()
endforeach()
foreach(_f IN LISTS _sources)
  file(RELATIVE_PATH _rel "${ROOT}" "${_f}")
  if(_rel STREQUAL "launcher/core/fui_imgui_compat.h")
    continue()
  endif()
  file(READ "${_f}" _text)
  foreach(_n IN LISTS _names)
    string(FIND "${_text}" "${_n}" _at)
    if(NOT _at EQUAL -1)
      string(APPEND _found "\n  ${_rel}: ${_n}")
    endif()
  endforeach()
endforeach()

if(_checked LESS 10)
  message(FATAL_ERROR "imgui_names.cmake: only ${_checked} files found under ${ROOT}")
endif()
if(_found)
  message(FATAL_ERROR "Dear ImGui names that only the compatibility header may use:${_found}")
endif()
message(STATUS "imgui_names.cmake: ${_checked} files clean")
