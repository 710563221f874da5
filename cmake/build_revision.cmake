# cmake -DSOURCE_DIR=<checkout> -DOUTPUT=<header> -DBUILD_TYPE=<type> [-DGIT=<git>] -P build_revision.cmake
#
# Writes the build's version and source revisions as C string macros for the
# build description. Run on every build; the header is rewritten only when a
# value changed, so an unchanged checkout recompiles nothing. Each value is
# "unknown" when SOURCE_DIR is not the top of a git checkout (or git is missing).
#   VASK_BUILD_VERSION    git describe --tags --always --dirty
#   VASK_GAME_REVISION    the checkout's commit
#   VASK_ENGINE_REVISION  the last commit that changed the runtime (runtime/, platform/)

# Reading the work tree must never take the index lock from a concurrent git command.
set(ENV{GIT_OPTIONAL_LOCKS} 0)

function(git_value out)
  set(_v unknown)
  if(_in_checkout)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} ${ARGN}
                    OUTPUT_VARIABLE _o RESULT_VARIABLE _r ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(_r EQUAL 0 AND NOT _o STREQUAL "")
      string(REGEX REPLACE "[\"\\\\]" "_" _v "${_o}")
    endif()
  endif()
  set(${out} "${_v}" PARENT_SCOPE)
endfunction()

set(_in_checkout FALSE)
if(GIT AND EXISTS "${GIT}")
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --show-toplevel
                  OUTPUT_VARIABLE _top RESULT_VARIABLE _r ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(_r EQUAL 0)
    file(REAL_PATH "${_top}" _top)
    file(REAL_PATH "${SOURCE_DIR}" _src)
    if(_top STREQUAL _src)
      set(_in_checkout TRUE)
    endif()
  endif()
endif()

git_value(_version describe --tags --always --dirty)
git_value(_game rev-parse --short=12 HEAD)
git_value(_engine log -1 --format=%h --abbrev=12 -- runtime platform)
if(NOT BUILD_TYPE)
  set(BUILD_TYPE unknown)
endif()

set(_text "// Made by cmake/build_revision.cmake at build time.
#pragma once
#define VASK_BUILD_VERSION \"${_version}\"
#define VASK_GAME_REVISION \"${_game}\"
#define VASK_ENGINE_REVISION \"${_engine}\"
#define VASK_BUILD_TYPE \"${BUILD_TYPE}\"
")
set(_old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" _old)
endif()
if(NOT _old STREQUAL _text)
  file(WRITE "${OUTPUT}" "${_text}")
endif()
