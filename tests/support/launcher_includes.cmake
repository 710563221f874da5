# cmake -DROOT=<source folder> -P launcher_includes.cmake
#
# Fails when a source or build file under launcher/ reaches into the game
# runner: an #include of a runtime/ header, or a link to one of its
# libraries. The launcher is a library of its own, shared with other
# consoles' hosts; it takes the file layer from platform/ only.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "launcher_includes.cmake: ROOT not given")
endif()

file(GLOB_RECURSE _sources LIST_DIRECTORIES false "${ROOT}/launcher/*.h" "${ROOT}/launcher/*.cpp"
     "${ROOT}/launcher/*.c" "${ROOT}/launcher/*.inc")
file(GLOB_RECURSE _build LIST_DIRECTORIES false "${ROOT}/launcher/CMakeLists.txt" "${ROOT}/launcher/*.cmake")
list(LENGTH _sources _count)
if(_count EQUAL 0)
  message(FATAL_ERROR "launcher_includes.cmake: no sources under ${ROOT}/launcher")
endif()

set(_found "")
foreach(_f IN LISTS _sources)
  file(STRINGS "${_f}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]runtime/")
  foreach(_l IN LISTS _lines)
    file(RELATIVE_PATH _rel "${ROOT}" "${_f}")
    list(APPEND _found "${_rel}: ${_l}")
  endforeach()
endforeach()
foreach(_f IN LISTS _build)
  file(STRINGS "${_f}" _lines REGEX "vask_(host|runtime|machine|sound|state|cpu)[ )\n]")
  foreach(_l IN LISTS _lines)
    file(RELATIVE_PATH _rel "${ROOT}" "${_f}")
    list(APPEND _found "${_rel}: ${_l}")
  endforeach()
endforeach()

if(_found)
  list(JOIN _found "\n  " _text)
  message(FATAL_ERROR "the launcher reaches into the game runner:\n  ${_text}")
endif()
message(STATUS "${_count} launcher sources include nothing of runtime/")
